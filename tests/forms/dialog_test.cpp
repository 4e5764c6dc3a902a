// The modal message box and input box, answered through the event loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/test_backend.h"

using namespace formstest;

namespace {

// Steps are queued first, and then MessageBox or InputBox is called; the box blocks and runs those
// steps from its own event loop until one of them answers it. What a box looks like while open is
// read by a QueueCall step into locals, which the test checks after the box has returned. If the
// steps run out before an answer, StepsDone is thrown. The order of queueing is therefore the
// order of events, and a look at the box has to be queued ahead of the key or click that closes
// it.
class DialogTest : public FormsTest {};

// How decides which other member is read: What for Click and TextKey, Code for Key and AltKey. The
// tables fill the unread one with "" or 0.
struct Answer {
  enum { Click, TextKey, Key, AltKey } How;
  const char* What;  // control name, or the typed text
  int Code;          // key code
};

// With two buttons, one Tab moves from Yes to No and a second wraps back to Yes, so Tab, Tab,
// Space gives AnswerYes. Esc means No in a Yes/No box but OK in a box that has just that button.
TEST_F(DialogTest, MessageBoxAnswers) {
  const struct {
    const char* Name;
    int Buttons;
    std::vector<Answer> Steps;
    int Expected;
  } rows[] = {
      {"click Yes", MbYesNo, {{Answer::Click, "Yes", 0}}, AnswerYes},
      {"click No", MbYesNo, {{Answer::Click, "No", 0}}, AnswerNo},
      {"key y", MbYesNo, {{Answer::TextKey, "y", 0}}, AnswerYes},
      {"key N", MbYesNo, {{Answer::TextKey, "N", 0}}, AnswerNo},
      {"Alt+Y", MbYesNo, {{Answer::AltKey, "", 'Y'}}, AnswerYes},
      {"Alt+N", MbYesNo, {{Answer::AltKey, "", 'N'}}, AnswerNo},
      {"Enter on the first button", MbYesNo, {{Answer::Key, "", KeyEnter}}, AnswerYes},
      {"Tab, Enter", MbYesNo, {{Answer::Key, "", KeyTab}, {Answer::Key, "", KeyEnter}}, AnswerNo},
      {"Tab, Tab, Space", MbYesNo, {{Answer::Key, "", KeyTab}, {Answer::Key, "", KeyTab}, {Answer::TextKey, " ", 0}}, AnswerYes},
      {"Esc", MbYesNo, {{Answer::Key, "", KeyEsc}}, AnswerNo},
      {"OK box: click", MbOkOnly, {{Answer::Click, "OK", 0}}, AnswerOk},
      {"OK box: Enter", MbOkOnly, {{Answer::Key, "", KeyEnter}}, AnswerOk},
      {"OK box: Esc", MbOkOnly, {{Answer::Key, "", KeyEsc}}, AnswerOk},
      {"OK box: y does nothing", MbOkOnly, {{Answer::TextKey, "y", 0}, {Answer::Key, "", KeyEnter}}, AnswerOk},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // All rows run inside one test, and SetUp runs once per test, so each row has to install the
    // backend itself.
    Install();
    for (const Answer& a : row.Steps) {
      switch (a.How) {
        case Answer::Click: QueueClick("MsgBox", a.What); break;
        case Answer::TextKey: QueueText(a.What); break;
        case Answer::Key: QueueKey(a.Code); break;
        // The flags are Shift off, Alt on.
        case Answer::AltKey: QueueKey(a.Code, false, true); break;
      }
    }
    // Declared outside the try, so the checks below still run for a row whose steps ran out.
    int answer = -1;
    try {
      answer = MessageBox("データをけしますか？", row.Buttons, "");
    } catch (const StepsDone&) {
      ADD_FAILURE() << "the box was not answered";
    }
    EXPECT_EQ(answer, row.Expected);
    // An empty control name stands for the window itself; -1 means the box's window no longer
    // exists.
    EXPECT_EQ(FindControl("MsgBox", ""), -1);
    EXPECT_EQ(DialogDescription(), "none");
  }
}

TEST_F(DialogTest, MessageBoxIsAWindowWithItsTextsWhileOpen) {
  std::string description, yes, no, text;
  bool onScreen = false;
  // The lambda runs during the MessageBox call below and writes through references into this
  // test's locals.
  QueueCall([&] {
    description = DialogDescription();
    yes = GetText(Ctl("MsgBox", "Yes"), Prop::Caption);
    no = GetText(Ctl("MsgBox", "No"), Prop::Caption);
    text = GetText(Ctl("MsgBox", "Text"), Prop::Caption);
    onScreen = ControlOnScreen(Ctl("MsgBox", "No"));
  });
  // Has to come after the call above: once the box is closed its controls are gone, and Ctl ends
  // the process on an unknown name.
  QueueClick("MsgBox", "No");
  EXPECT_EQ(MessageBox("本当に終了しますか？", MbYesNo, "気圧計と温度計"), AnswerNo);
  EXPECT_EQ(description, "気圧計と温度計 | 本当に終了しますか？");
  // The caption property keeps the & that marks the access key; it is left out when the caption is
  // drawn.
  EXPECT_EQ(yes, "&Y/はい");
  EXPECT_EQ(no, "&N/いいえ");
  EXPECT_EQ(text, "本当に終了しますか？");
  EXPECT_TRUE(onScreen);
}

TEST_F(DialogTest, OkBoxCaptionAndEmptyTitle) {
  std::string ok, description;
  QueueCall([&] {
    ok = GetText(Ctl("MsgBox", "OK"), Prop::Caption);
    description = DialogDescription();
  });
  QueueKey(KeyEnter);
  EXPECT_EQ(MessageBox("a\rb", MbOkOnly, ""), AnswerOk);
  EXPECT_EQ(ok, "了解");
  EXPECT_EQ(description, " | a\rb");  // the carriage return kept as it is
}

// The row of the screen where a text starts inside the window, or -1.
int RowShowing(const std::u32string& text) {
  // Tries start cells from the top row down and from left to right, so the topmost match is
  // returned. A text that is broken over two rows is not found, because matching stops at the
  // right edge.
  for (int row = 0; row < TextRows; ++row) {
    for (int col = 0; col + 1 < TextColumns; ++col) {
      size_t i = 0;
      int c = col;
      while (i < text.size() && c < TextColumns && CellAt(row, c).Char == text[i]) {
        // A full-width character fills two cells, the second marked RightHalf, so the next
        // character of the text is two cells on: in "温度" the second one is at col + 2.
        c += (c + 1 < TextColumns && CellAt(row, c + 1).RightHalf) ? 2 : 1;
        ++i;
      }
      if (i == text.size()) return row;
    }
  }
  return -1;
}

TEST_F(DialogTest, LineBreaksAndLongLinesInTheText) {
  int first = -1, second = -1, third = -1, wrapped = -1;
  bool underlined = false;
  QueueCall([&] {
    first = RowShowing(U"リセット：そくていデータをけします。");
    second = RowShowing(U"スタート：そくていをはじめます。");
    third = RowShowing(U"おわる　：しゅうりょうします。");
    wrapped = RowShowing(U"おしまい");
    // "Y/はい": the access key Y is shown, the & is not.
    for (int row = 0; row < TextRows; ++row)
      for (int col = 0; col < TextColumns; ++col)
        if (CellAt(row, col).Char == U'Y' && CellAt(row, col + 1).Char == U'/') underlined = CellAt(row, col).Underline;
  });
  QueueKey(KeyEnter);
  // Wider than the box's text area, to force a break where the text has no line end.
  const std::string longLine(70, 'x');
  MessageBox("リセット：そくていデータをけします。\rスタート：そくていをはじめます。\r\nおわる　：しゅうりょうします。\n" +
                 longLine + "おしまい\r",
             MbYesNo, "プログラムのせつめい");
  // Also fails when the text was not found, as first is then -1.
  EXPECT_GT(first, 0);
  // The \r, the \r\n pair and the \n each end one line. If the pair counted twice, third would be
  // first + 3.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  EXPECT_EQ(wrapped, first + 4);  // the 70 x's take one line and a bit of the next
  EXPECT_TRUE(underlined);
}

TEST_F(DialogTest, ThePreviousWindowAndItsFocusComeBack) {
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  SetFocus(Ctl("Momiro", "Settei"));
  std::string focusInside;
  // Read before the Tab below, so it is the focus the box gave itself on opening.
  QueueCall([&] { focusInside = ControlName(FocusedControl()); });
  QueueKey(KeyTab);
  QueueKey(KeyEnter);
  EXPECT_EQ(MessageBox("?", MbYesNo, ""), AnswerNo);
  EXPECT_EQ(focusInside, "MsgBox.Yes");
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Settei");
}

TEST_F(DialogTest, ClicksOutsideAModalBoxAreIgnored) {
  CreateWindow(MainWindow);
  // The handler captures nothing, so the counter has to be static. It is set to 0 separately
  // because a static's initialiser runs once per process, not once per test run.
  static int clicks = 0;
  clicks = 0;
  OnEvent(Ctl("Momiro", "Owari"), Event::Click, [](ControlId) { ++clicks; });
  ShowWindow("Momiro");
  // Aimed at the window below while the box is open. It must neither raise Owari's Click nor
  // answer the box, which Tab and Enter then answer with No.
  QueueClick("Momiro", "Owari");
  QueueKey(KeyTab);  // keys go to the box, not to the window below
  QueueKey(KeyEnter);
  EXPECT_EQ(MessageBox("?", MbYesNo, ""), AnswerNo);
  EXPECT_EQ(clicks, 0);
}

TEST_F(DialogTest, NestedBoxesAnswerInnermostFirst) {
  static int inner = 0;
  inner = 0;
  CreateWindow(MainWindow);
  ShowWindow("Momiro");
  static int outer = 0;
  OnEvent(Ctl("Momiro", "Start"), Event::Click, [](ControlId) { outer = MessageBox("outer", MbYesNo, "1"); });
  // The click's handler opens the outer box, whose loop runs the next step, which opens the inner
  // box. The inner loop then takes the steps up to Enter; after that the outer loop goes on with
  // the rest, and "n" answers it.
  QueueClick("Momiro", "Start");
  QueueCall([] {
    // A timer could open a box inside another one.
    inner = MessageBox("inner", MbOkOnly, "2");
  });
  QueueCall([] { EXPECT_EQ(DialogDescription(), "2 | inner"); });
  QueueKey(KeyEnter);  // answers inner
  QueueCall([] { EXPECT_EQ(DialogDescription(), "1 | outer"); });
  QueueText("n");
  RunSteps();
  EXPECT_EQ(inner, AnswerOk);
  EXPECT_EQ(outer, AnswerNo);
}

const char* const PortTitle = "「もみろ」がつながっていません！";
const char* const PortPrompt =
    "  「もみろ」が接続してあるシリアルポート番号を入力して下さい。現在のシリアルポート番号は 1です。\r"
    "  または、「もみろ」の電源を確認して下さい。";

TEST_F(DialogTest, InputBoxReturnsWhatWasTypedOrNothingWhenCancelled) {
  const struct {
    const char* Name;
    const char* Typed;
    // The struct has no name to qualify the enumerators with, so the table and the switch reach
    // them through a row.
    enum { Enter, ClickOk, Esc, ClickCancel } End;
    const char* Expected;
  } rows[] = {
      {"Enter", "2", rows[0].Enter, "2"},
      {"OK", "3", rows[0].ClickOk, "3"},
      {"Esc", "abc", rows[0].Esc, ""},
      {"Cancel", "4", rows[0].ClickCancel, ""},
      {"Enter on nothing", "", rows[0].Enter, ""},
      {"Japanese", "２番", rows[0].Enter, "２番"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Install();
    std::string focus, description;
    // Queued before the typing, so it sees the box as it opened.
    QueueCall([&] {
      focus = ControlName(FocusedControl());
      description = DialogDescription();
    });
    // With nothing typed, Enter meets an empty field and returns "", the same result as
    // cancelling.
    if (*row.Typed) QueueText(row.Typed);
    switch (row.End) {
      case row.Enter: QueueKey(KeyEnter); break;
      case row.ClickOk: QueueClick("InputBox", "OK"); break;
      case row.Esc: QueueKey(KeyEsc); break;
      case row.ClickCancel: QueueClick("InputBox", "Cancel"); break;
    }
    // Differs from "", so a box that was never answered is not taken for a cancelled one.
    std::string answer = "(not answered)";
    try {
      answer = InputBox(PortPrompt, PortTitle);
    } catch (const StepsDone&) {
    }
    EXPECT_EQ(answer, row.Expected);
    EXPECT_EQ(focus, "InputBox.Text");
    EXPECT_EQ(description, std::string(PortTitle) + " | " + PortPrompt);
    EXPECT_EQ(FindControl("InputBox", ""), -1);
  }
}

TEST_F(DialogTest, InputBoxTextsAndLayout) {
  std::string ok, cancel, text;
  int titleRow = -1, secondLine = -1;
  bool fieldBelowPrompt = false;
  QueueCall([&] {
    ok = GetText(Ctl("InputBox", "OK"), Prop::Caption);
    cancel = GetText(Ctl("InputBox", "Cancel"), Prop::Caption);
    text = GetText(Ctl("InputBox", "Text"), Prop::Text);
    titleRow = RowShowing(U"「もみろ」がつながっていません！");
    secondLine = RowShowing(U"  または、「もみろ」の電源を確認して下さい。");
    int x, y, px, py;
    // The && order matters: y and py are compared after both calls have filled them in.
    fieldBelowPrompt = ControlCentre(Ctl("InputBox", "Text"), x, y) && ControlCentre(Ctl("InputBox", "Prompt"), px, py) &&
                       y > py;
  });
  QueueKey(KeyEsc);
  InputBox(PortPrompt, PortTitle);
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(cancel, "キャンセル");
  EXPECT_EQ(text, "");
  EXPECT_GE(titleRow, 0);
  // The prompt's first line takes at least one row below the title, so its second line is at least
  // two rows below.
  EXPECT_GT(secondLine, titleRow + 1);  // the carriage return starts the second line
  EXPECT_TRUE(fieldBelowPrompt);
}

}  // namespace
