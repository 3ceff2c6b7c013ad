#include "kmr/publish/broker_settings.h"

#include "host/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kmr;

TEST(BrokerUrl, HasHostPortAndEncryption)
{
    BrokerSettings settings;
    readBrokerUrl("mqtt://192.168.0.2", settings);
    EXPECT_EQ(settings.host, "192.168.0.2");
    EXPECT_EQ(settings.port, 1883);
    EXPECT_FALSE(settings.isEncrypted);
    readBrokerUrl("mqtts://broker.example/", settings);
    EXPECT_EQ(settings.port, 8883);
    EXPECT_TRUE(settings.isEncrypted);
    readBrokerUrl("mqtt://[::1]:18830", settings);
    EXPECT_EQ(settings.host, "::1");
    EXPECT_EQ(settings.port, 18830);
    for (const char *const url : {"", "broker", "http://broker", "mqtt://", "mqtt://broker:0",
                                  "mqtt://broker:x", "mqtt://broker/topic", "mqtt://b?x=1"})
        EXPECT_THROW(readBrokerUrl(url, settings), Error) << url;
}

TEST(BrokerUrl, DoesNotShowAPasswordAgainThatItRefuses)
{
    BrokerSettings settings;
    try {
        readBrokerUrl("mqtt://me:secret@broker", settings);
        FAIL();
    } catch (const Error &error) {
        EXPECT_FALSE(error.text().contains("secret"));
        EXPECT_TRUE(error.text().contains("--credentials"));
    }
}

TEST(Credentials, ComeFromTheLinesOfAFileElseFromTheEnvironment)
{
    const QTemporaryDir directory;
    QFile file(directory.filePath("login"));
    BrokerSettings settings;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("me\n pass word \n") > 0);
    file.close();
    readCredentials(file.fileName(), settings);
    EXPECT_EQ(settings.user, "me");
    EXPECT_EQ(settings.password, " pass word ");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("me\n") > 0);
    file.close();
    EXPECT_THROW(readCredentials(file.fileName(), settings), Error);
    qputenv("KMR_MQTT_PASSWORD", "other");
    EXPECT_THROW(readCredentials({}, settings), Error);
    qputenv("KMR_MQTT_USER", "you");
    readCredentials({}, settings);
    EXPECT_EQ(settings.user, "you");
    EXPECT_EQ(settings.password, "other");
    qunsetenv("KMR_MQTT_PASSWORD");
    qunsetenv("KMR_MQTT_USER");
}

TEST(BrokerFiles, CertificatesNeedEncryptionAndAKey)
{
    BrokerSettings settings;
    EXPECT_NO_THROW(checkTls(settings));
    settings.authorities = "/no/such/ca.pem";
    EXPECT_THROW(checkTls(settings), Error);
    settings.isEncrypted = true;
    EXPECT_THROW(checkTls(settings), Error); // can't be read
    settings.authorities.clear();
    EXPECT_NO_THROW(checkTls(settings));
    settings.certificate = "/dev/null";
    EXPECT_THROW(checkTls(settings), Error);
    settings.key = "/dev/null";
    EXPECT_NO_THROW(checkTls(settings));
}
