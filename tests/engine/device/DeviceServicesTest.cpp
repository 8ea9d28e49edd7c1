// The device services' null twin (headless runs, tests) and the one kind of address the game opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/device/DeviceServices.h"

namespace {

// Checks the device services where no device stands behind them, and the filter for web addresses.
// Alerts, vibration, links and clipboard texts are only written to a record in call order. An
// alert calls its callback, if it has one, with the value of alertAnswer.
TEST(DeviceServicesTest, TheNullTwinRecordsEachRequestAndClosesAlertsWithTheSecondButton) {
  engine::Engine engine;
  auto& device = engine.Get<engine::DeviceServices>();
  std::vector<bool> answers;
  device.ShowAlert("Quit?", "Really?", "Yes", "No", [&](bool first) { answers.push_back(first); });
  // The first alert got false and the second gets true, so an alert is answered before ShowAlert
  // returns.
  device.alertAnswer = true;
  device.ShowAlert("Again?", "", "Yes", "No", [&](bool first) { answers.push_back(first); });
  device.ShowAlert("No callback", "", "Yes", "No", {});
  device.Vibrate();
  // The request is recorded although the result says that nothing was opened.
  EXPECT_FALSE(device.OpenUrl("https://example.org/"));
  EXPECT_FALSE(device.SetClipboardText("share me"));
  EXPECT_FALSE(device.GameServicesAvailable());
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  EXPECT_EQ(device.record,
            (std::vector<std::string>{"alert:Quit?", "alert:Again?", "alert:No callback", "vibrate",
                                      "url:https://example.org/", "clipboard:share me"}));
}

TEST(DeviceServicesTest, OnlyHttpAddressesWithAHostAndNoSpacesOrControlsAreWebUrls) {
  for (const char* good : {"https://example.org/page?x=1", "http://a", "https://host:8080/#top"})
    EXPECT_TRUE(engine::IsWebUrl(good)) << good;
  for (const char* bad :
       {"", "--help", "file:///etc/passwd", "javascript:alert(1)", "https://", "http:///path",
        "http://a b", "https://host/\n", "https://host/\x7f", "HTTPS://host", "ftp://host"})
    EXPECT_FALSE(engine::IsWebUrl(bad)) << bad;
}

}  // namespace
