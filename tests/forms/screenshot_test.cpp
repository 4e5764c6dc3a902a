// Pictures of the windows and dialogs as a pupil sees them, written into the build directory
// for a person to look at (momiro_tests --gtest_filter='Screenshot*').
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/test_backend.h"
#include "platform/screen/picture.h"

using namespace formstest;

namespace {

// Each test builds a screen through the toolkit, and Save writes it to a PNG and checks only that
// the file exists and isn't tiny; nothing compares the pixels. Windows are saved directly once
// their properties are set. MessageBox and InputBox wait for an answer, so their tests first queue
// the save and then the closing key, and the dialog's own waiting runs those steps.
class ScreenshotTest : public FormsTest {
 protected:
  // The base SetUp comes first because it switches to graphics mode, which the fill needs.
  void SetUp() override {
    FormsTest::SetUp();
    FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, 6);
  }
  static std::string PathOf(const char* name) { return std::string(MOMIRO_BINARY_DIR) + "/" + name; }
  // Static, so the captureless lambdas given to QueueCall can use it. A failed ASSERT_TRUE leaves
  // only Save, and the calling test carries on.
  static void Save(const char* name) {
    const std::string path = PathOf(name);
    // A picture left from an earlier run would otherwise pass the size check.
    std::filesystem::remove(path);
    ASSERT_TRUE(SaveScreenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  void ShowMain() {
    CreateWindow(MainWindow);
    ShowWindow("Momiro");
    SetProperty(Ctl("Momiro", "Text1"), Prop::Text, " 22");
    SetProperty(Ctl("Momiro", "Text3"), Prop::Text, " 1013");
    SetProperty(Ctl("Momiro", "Label3"), Prop::Caption, "１分ごとに測定");
    SetFocus(Ctl("Momiro", "Start"));
  }
};

TEST_F(ScreenshotTest, MainWindow) {
  PrintStatusLine("データファイルを読み込んでいます。");
  PrintStatusLine("もみろが接続されていません!");
  ShowMain();
  Save("forms_main.png");
}

TEST_F(ScreenshotTest, MainWindowWithAlarm) {
  ShowMain();
  SetProperty(Ctl("Momiro", "Setumei"), Prop::Visible, 0);
  SetProperty(Ctl("Momiro", "Settei"), Prop::Visible, 0);
  SetProperty(Ctl("Momiro", "DataReset"), Prop::Visible, 0);
  const ControlId alarm = Ctl("Momiro", "Text2");
  SetProperty(alarm, Prop::Text, "温度が３０度をこえました。窓をあけましょう。");
  SetProperty(alarm, Prop::BackColor, 12);
  SetProperty(alarm, Prop::Visible, -1);
  Save("forms_alarm.png");
}

TEST_F(ScreenshotTest, MessageBox) {
  ShowMain();
  // Save must precede the Enter key, or the box would be gone before its picture is taken.
  QueueCall([] { Save("forms_msgbox.png"); });
  QueueKey(KeyEnter);
  MessageBox("せってい：めもりのつけかた、センサーの\r　　　　　しゅるいをきめます。\rリセット：そくていデータをけします。\r"
             "スタート：そくていをはじめます。\rおわる　：しゅうりょうします。\r",
             MbOkOnly, "プログラムのせつめい");
  QueueCall([] { Save("forms_yesno.png"); });
  QueueKey(KeyEnter);
  MessageBox("本当に終了しますか？", MbYesNo, "気圧計と温度計");
}

TEST_F(ScreenshotTest, InputBox) {
  PrintStatusLine("データファイルを読み込んでいます。");
  // Typed ahead of the save, so the picture is taken after the entry.
  QueueText("2");
  QueueCall([] { Save("forms_inputbox.png"); });
  QueueKey(KeyEnter);
  InputBox("  「もみろ」が接続してあるシリアルポート番号を入力して下さい。現在のシリアルポート番号は 1です。\r"
           "  または、「もみろ」の電源を確認して下さい。",
           "「もみろ」がつながっていません！");
}

TEST_F(ScreenshotTest, SettingsWindow) {
  CreateWindow(SettingsWindow);
  ShowWindow("Fsettei");
  SetProperty(Ctl("Fsettei", "Text1"), Prop::Text, " 40");
  SetProperty(Ctl("Fsettei", "Text2"), Prop::Text, "-10");
  SetProperty(Ctl("Fsettei", "Text3"), Prop::Text, " 1050");
  SetProperty(Ctl("Fsettei", "Text4"), Prop::Text, " 950");
  SetProperty(Ctl("Fsettei", "Check4"), Prop::Value, 1);
  SetProperty(Ctl("Fsettei", "Option2"), Prop::Value, -1);
  SetProperty(Ctl("Fsettei", "Option3"), Prop::Value, -1);
  SetProperty(Ctl("Fsettei", "Option6"), Prop::Value, -1);
  SetFocus(Ctl("Fsettei", "Text1"));
  // Handed over directly, as no event loop runs here; the event names no control, so the focus is
  // set first.
  DeliverInput(Text("35"));
  Save("forms_settings.png");
}

}  // namespace
