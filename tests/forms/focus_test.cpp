// Focus, keys and clicks: tab order, buttons, check boxes, option groups, text boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ondo.h"
#include "forms/test_backend.h"

using namespace formstest;

namespace {

// Input events are handed straight to DeliverInput, without a queue or a running loop, and the
// tests then look at the focus, the properties and this log. The handlers below append to the log
// in the order they are called, so comparing the whole list checks both which events were raised
// and their sequence. One fixture works on the buttons of the main window, the other on the
// choices and text boxes of the settings window. Both clear the log in SetUp, since it outlives a
// single test.
std::vector<std::string> Log;

// ControlName gives "Window.Control", or just the window's name for the window itself, so entries
// read like "Click Momiro.Start" or "Close Momiro".
void LogClick(ControlId self) { Log.push_back("Click " + ControlName(self)); }
void LogGot(ControlId self) { Log.push_back("Got " + ControlName(self)); }
void LogLost(ControlId self) { Log.push_back("Lost " + ControlName(self)); }
void LogClose(ControlId self) { Log.push_back("Close " + ControlName(self)); }

class FocusTest : public FormsTest {
 protected:
  // The window has to be created before the handlers are attached, because Ctl ends the process on
  // an unknown name. Just Click is logged here; tests that want focus or close events attach those
  // handlers themselves.
  void SetUp() override {
    FormsTest::SetUp();
    Log.clear();
    CreateWindow(MainWindow);
    for (const char* name : {"Start", "DataReset", "Settei", "Setumei", "Owari"})
      OnEvent(Ctl("Momiro", name), Event::Click, LogClick);
    ShowWindow("Momiro");
  }
  void Deliver(const InputEvent& e) { DeliverInput(e); }
  void Click(const char* window, const char* control) { DeliverInput(ClickOn(window, control)); }
};

TEST_F(FocusTest, ShownWindowFocusesItsFirstTabStop) {
  // The lowest tab index decides, not the place in the creation order.
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Owari");
}

TEST_F(FocusTest, TabFollowsTabIndexNotCreationOrderAndWraps) {
  // Created Start, DataReset, Settei, Setumei, ..., Owari; tab indices 4, 3, 2, 1, 0.
  const struct {
    const char* From;
    bool Shift;
    const char* To;
  } rows[] = {
      {"Owari", false, "Setumei"},  {"Setumei", false, "Settei"}, {"Settei", false, "DataReset"},
      {"DataReset", false, "Start"}, {"Start", false, "Owari"},    {"Owari", true, "Start"},
      {"Start", true, "DataReset"},  {"Setumei", true, "Owari"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.From) + (row.Shift ? " Shift+Tab" : " Tab"));
    // Each row sets its own starting point, so one wrong step does not spoil the rows after it.
    SetFocus(Ctl("Momiro", row.From));
    Deliver(KeyEvent(KeyTab, row.Shift));
    EXPECT_EQ(ControlName(FocusedControl()), std::string("Momiro.") + row.To);
  }
}

TEST_F(FocusTest, TabSkipsHiddenAndDisabledControls) {
  SetProperty(Ctl("Momiro", "DataReset"), Prop::Visible, 0);
  SetProperty(Ctl("Momiro", "Settei"), Prop::Enabled, 0);
  SetFocus(Ctl("Momiro", "Setumei"));
  // From Setumei (index 1), Tab passes Settei (2, disabled) and DataReset (3, hidden) and stops at
  // Start (4).
  Deliver(KeyEvent(KeyTab));
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Start");
  // The disabled text boxes never take the focus either.
  for (int i = 0; i < 6; ++i) {
    // Three buttons can still take the focus, so six Tabs go round them twice and would meet any
    // other control that accepted it.
    Deliver(KeyEvent(KeyTab));
    const std::string name = ControlName(FocusedControl());
    EXPECT_TRUE(name == "Momiro.Owari" || name == "Momiro.Setumei" || name == "Momiro.Start") << name;
  }
}

TEST_F(FocusTest, HidingTheFocusedButtonMovesTheFocusOn) {
  OnEvent(Ctl("Momiro", "Settei"), Event::LostFocus, LogLost);
  OnEvent(Ctl("Momiro", "DataReset"), Event::GotFocus, LogGot);
  // Logs nothing: Settei has no GotFocus handler, and the control losing the focus here has no
  // LostFocus handler.
  SetFocus(Ctl("Momiro", "Settei"));
  SetProperty(Ctl("Momiro", "Settei"), Prop::Visible, 0);
  // The focus goes on in tab order, from index 2 to index 3, rather than back to the first tab
  // stop.
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.DataReset");
  EXPECT_EQ(Log, (std::vector<std::string>{"Lost Momiro.Settei", "Got Momiro.DataReset"}));
}

TEST_F(FocusTest, EnterSpaceAndClickPressButtons) {
  SetFocus(Ctl("Momiro", "Start"));
  Deliver(KeyEvent(KeyEnter));
  // The text comes before the space key on purpose. A space key followed by its own text counts as
  // a single press, as the next test shows, and the log would then be one entry short.
  Deliver(Text(" "));
  Deliver(KeyEvent(KeySpace));
  Click("Momiro", "Settei");
  EXPECT_EQ(Log, (std::vector<std::string>{"Click Momiro.Start", "Click Momiro.Start", "Click Momiro.Start",
                                           "Click Momiro.Settei"}));
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Settei");  // a click focuses first
}

TEST_F(FocusTest, SpaceKeyFollowedByItsTextActsOnce) {
  SetFocus(Ctl("Momiro", "Start"));
  // One press of the space bar can arrive as a key and then as text; pressing the button for both
  // would run its handler twice.
  Deliver(KeyEvent(' '));
  Deliver(Text(" "));
  EXPECT_EQ(Log.size(), 1u);
}

TEST_F(FocusTest, HiddenOrDisabledButtonsTakeNoClick) {
  int x = 0, y = 0;
  // The position is taken while the button is still shown, so that the click lands where it was.
  ASSERT_TRUE(ControlCentre(Ctl("Momiro", "DataReset"), x, y));
  SetProperty(Ctl("Momiro", "DataReset"), Prop::Visible, 0);
  EXPECT_FALSE(ControlOnScreen(Ctl("Momiro", "DataReset")));
  Deliver(Mouse(x, y));
  ASSERT_TRUE(ControlCentre(Ctl("Momiro", "Start"), x, y));
  SetProperty(Ctl("Momiro", "Start"), Prop::Enabled, 0);
  Deliver(Mouse(x, y));
  EXPECT_TRUE(Log.empty());
}

TEST_F(FocusTest, ControlBoxRaisesClose) {
  OnEvent(Ctl("Momiro", ""), Event::Close, LogClose);
  // The window's left border is in column 63, so this hits column 65, a few pixels into the cell,
  // on the top row.
  Deliver(Mouse((63 + 2) * CellWidth + 3, 5));  // the box at the left of the caption line
  Deliver(Mouse((63 + 9) * CellWidth + 3, 5));  // the caption itself
  EXPECT_EQ(Log, (std::vector<std::string>{"Close Momiro"}));
}

TEST_F(FocusTest, CloseRequestEndsTheProgramUnlessAHandlerIsSet) {
  InputEvent close;
  close.Type = InputEvent::CloseRequest;
  // Without a handler the request leaves DeliverInput as a ProgramExit exception. FAIL returns
  // from the test if nothing was thrown.
  try {
    DeliverInput(close);
    FAIL() << "no ProgramExit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.Status, 0);
  }
  static int calls = 0;
  SetCloseHandler([] { ++calls; });
  // The same request now calls the handler and returns normally instead of throwing.
  DeliverInput(close);
  EXPECT_EQ(calls, 1);
}

TEST_F(FocusTest, WindowShownAgainKeepsItsFocus) {
  SetFocus(Ctl("Momiro", "Settei"));
  HideWindow("Momiro");
  // No other window is shown, so nothing has the focus.
  EXPECT_EQ(FocusedControl(), -1);
  ShowWindow("Momiro");
  // The window remembers Settei; a first showing would have chosen Owari.
  EXPECT_EQ(ControlName(FocusedControl()), "Momiro.Settei");
}

TEST_F(FocusTest, LoadIsRaisedOnceBeforeTheWindowShows) {
  // SetUp has already shown the window, which used up its one Load. A newly created window is
  // needed to see it raised.
  ResetForms();
  CreateWindow(MainWindow);
  static int loads = 0;
  // Starts as true, so the check below fails if the handler never ran.
  static bool visibleDuringLoad = true;
  loads = 0;
  OnEvent(Ctl("Momiro", ""), Event::Load, [](ControlId self) {
    ++loads;
    visibleDuringLoad = GetProperty(self, Prop::Visible) != 0;
  });
  ShowWindow("Momiro");
  HideWindow("Momiro");
  ShowWindow("Momiro");
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(visibleDuringLoad);
  // -1 is the true value of Visible and Enabled, as it is for a selected option; a ticked check
  // box holds 1.
  EXPECT_EQ(GetProperty(Ctl("Momiro", ""), Prop::Visible), -1);
}

TEST_F(FocusTest, NamesAndLookups) {
  EXPECT_EQ(ControlName(Ctl("Momiro", "Start")), "Momiro.Start");
  EXPECT_EQ(ControlName(Ctl("Momiro", "")), "Momiro");
  EXPECT_EQ(FindControl("Momiro", "Nothing"), -1);
  EXPECT_EQ(FindControl("Nowhere", ""), -1);
  // FindControl reports an unknown name with -1, but Ctl ends the process. EXPECT_DEATH runs the
  // call in a child process and matches the pattern against its error output, so the message has
  // to contain the wrong name.
  EXPECT_DEATH(Ctl("Momiro", "Strat"), "Momiro.Strat");
}

// ---- Check boxes and option groups, in the settings window ----

class ChoiceTest : public FormsTest {
 protected:
  // No handlers are attached here; each test adds those it needs.
  void SetUp() override {
    FormsTest::SetUp();
    Log.clear();
    CreateWindow(SettingsWindow);
    ShowWindow("Fsettei");
  }
  int32_t Value(const char* name) { return GetProperty(Ctl("Fsettei", name), Prop::Value); }
  void Click(const char* name) { DeliverInput(ClickOn("Fsettei", name)); }
};

TEST_F(ChoiceTest, CheckBoxTogglesOnClickAndSpace) {
  OnEvent(Ctl("Fsettei", "Check1"), Event::Click, LogClick);
  Click("Check1");
  EXPECT_EQ(Value("Check1"), 1);
  Click("Check1");
  EXPECT_EQ(Value("Check1"), 0);
  DeliverInput(Text(" "));  // the click left the focus on it
  EXPECT_EQ(Value("Check1"), 1);
  EXPECT_EQ(Value("Check4"), 0);
  // Two clicks and one space, with one Click event each.
  EXPECT_EQ(Log.size(), 3u);
  SetProperty(Ctl("Fsettei", "Check1"), Prop::Value, 0);  // by the program: no Click
  EXPECT_EQ(Log.size(), 3u);
}

TEST_F(ChoiceTest, OptionsAreGroupedByTheirFrame) {
  // Selects one option in each of the three groups, which are 1 and 2, 3 and 4, 5 and 6.
  SetProperty(Ctl("Fsettei", "Option1"), Prop::Value, -1);
  SetProperty(Ctl("Fsettei", "Option3"), Prop::Value, -1);
  SetProperty(Ctl("Fsettei", "Option6"), Prop::Value, -1);
  // Each row starts from the state the row before left, so their order matters. Clicking Option4,
  // for example, clears Option3 and leaves the other two groups as they were.
  const struct {
    const char* Clicked;
    int32_t O1, O2, O3, O4, O5, O6;
  } rows[] = {
      {"Option2", 0, -1, -1, 0, 0, -1},
      {"Option4", 0, -1, 0, -1, 0, -1},
      {"Option5", 0, -1, 0, -1, -1, 0},
      {"Option1", -1, 0, 0, -1, -1, 0},
      {"Option1", -1, 0, 0, -1, -1, 0},  // clicking the selected one keeps it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Clicked);
    Click(row.Clicked);
    EXPECT_EQ(Value("Option1"), row.O1);
    EXPECT_EQ(Value("Option2"), row.O2);
    EXPECT_EQ(Value("Option3"), row.O3);
    EXPECT_EQ(Value("Option4"), row.O4);
    EXPECT_EQ(Value("Option5"), row.O5);
    EXPECT_EQ(Value("Option6"), row.O6);
  }
}

TEST_F(ChoiceTest, OptionsOutsideFramesFormTheWindowsGroup) {
  // The third member names the enclosing frame. A and B have none and so share the window's own
  // group, while C belongs to F.
  const ControlDef rows[] = {
      {ControlKind::OptionButton, "A", "", 0, 0, 1, 10, "A", 7, 0, FlagNone},
      {ControlKind::OptionButton, "B", "", 1, 0, 1, 10, "B", 7, 1, FlagNone},
      {ControlKind::Frame, "F", "", 2, 0, 4, 20, "F", 7, -1, FlagNone},
      {ControlKind::OptionButton, "C", "F", 0, 0, 1, 10, "C", 7, 2, FlagNone},
  };
  const WindowDef w{"W", "W", 5, 5, 10, 30, 2, false, 7, 0, rows, 4};
  CreateWindow(w);
  SetProperty(Ctl("W", "A"), Prop::Value, -1);
  SetProperty(Ctl("W", "C"), Prop::Value, -1);
  // Setting the value from the program clears the rest of the group just as a click does: A drops
  // to 0, and C, in the frame's group, stays at -1.
  SetProperty(Ctl("W", "B"), Prop::Value, -1);
  EXPECT_EQ(GetProperty(Ctl("W", "A"), Prop::Value), 0);
  EXPECT_EQ(GetProperty(Ctl("W", "B"), Prop::Value), -1);
  EXPECT_EQ(GetProperty(Ctl("W", "C"), Prop::Value), -1);
}

TEST_F(ChoiceTest, TabOrderOfTheSettingsWindow) {
  const char* order[] = {"Check1", "Text1",   "Text2",   "Option1", "Option2", "Check4",  "Text3",
                         "Text4",  "Option3", "Option4", "Option5", "Option6", "FCancel", "Owaru"};
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Check1");
  // Runs one step past the end of the list: at i = 14 the index 14 % 14 is 0, which checks that
  // Tab wraps from Owaru to Check1.
  for (size_t i = 1; i <= std::size(order); ++i) {
    DeliverInput(KeyEvent(KeyTab));
    EXPECT_EQ(ControlName(FocusedControl()), std::string("Fsettei.") + order[i % std::size(order)]) << i;
  }
}

TEST_F(ChoiceTest, ControlsInAHiddenFrameAreHidden) {
  SetProperty(Ctl("Fsettei", "Frame2"), Prop::Visible, 0);
  // Whether a control is on screen depends on its frame too, while its Visible property holds just
  // its own setting.
  EXPECT_FALSE(ControlOnScreen(Ctl("Fsettei", "Option1")));
  EXPECT_EQ(GetProperty(Ctl("Fsettei", "Option1"), Prop::Visible), -1);  // its own setting stays
  SetProperty(Ctl("Fsettei", "Frame2"), Prop::Visible, -1);
  EXPECT_TRUE(ControlOnScreen(Ctl("Fsettei", "Option1")));
}

// ---- Text boxes ----

void LogKey(ControlId self, int& key) {
  // Logged before the key is changed below, as a decimal code: '3' is 51 and Enter is 13.
  Log.push_back("Key " + ControlName(self) + " " + std::to_string(key));
  // Moving the focus from inside the handler raises LostFocus and GotFocus at once, so both are
  // logged after this key's entry.
  if (key == KeyEnter) SetFocus(Ctl("Fsettei", "Text2"));
  if (key == 'x') key = 0;    // swallowed
  if (key == 'a') key = 'b';  // changed
}

TEST_F(ChoiceTest, TextBoxEventsComeInOrderAndEnterReachesKeyPress) {
  for (const char* name : {"Text1", "Text2"}) {
    const ControlId box = Ctl("Fsettei", name);
    OnEvent(box, Event::GotFocus, LogGot);
    OnEvent(box, Event::LostFocus, LogLost);
    OnKeyPress(box, LogKey);
  }
  Click("Text1");
  // The handler lets '3' and '5' through, swallows 'x' by setting it to 0 and turns 'a' into 'b',
  // so the box ends up with "35b" although the log shows 97 for 'a'.
  DeliverInput(Text("3x5a"));
  DeliverInput(KeyEvent(KeyEnter));
  EXPECT_EQ(Log, (std::vector<std::string>{"Got Fsettei.Text1", "Key Fsettei.Text1 51", "Key Fsettei.Text1 120",
                                           "Key Fsettei.Text1 53", "Key Fsettei.Text1 97", "Key Fsettei.Text1 13",
                                           "Lost Fsettei.Text1", "Got Fsettei.Text2"}));
  EXPECT_EQ(GetText(Ctl("Fsettei", "Text1"), Prop::Text), "35b");
  EXPECT_EQ(ControlName(FocusedControl()), "Fsettei.Text2");
}

TEST_F(ChoiceTest, BackspaceDeletesOneWholeCharacter) {
  const ControlId box = Ctl("Fsettei", "Text3");
  SetFocus(box);
  // These characters take 1, 3 and 2 bytes in UTF-8. Removing single bytes would leave a broken
  // character behind.
  DeliverInput(Text("1温é"));
  // The fourth Backspace meets an empty box and has to leave it empty.
  const struct {
    const char* After;
  } rows[] = {{"1温"}, {"1"}, {""}, {""}};
  for (const auto& row : rows) {
    DeliverInput(KeyEvent(KeyBackspace));
    EXPECT_EQ(GetText(box, Prop::Text), row.After);
  }
}

TEST_F(ChoiceTest, LettersTypeIntoATextBoxInsteadOfPressingAccessKeys) {
  const ControlDef rows[] = {
      {ControlKind::TextBox, "T", "", 0, 0, 3, 10, "", 7, 0, FlagSingleBorder},
      {ControlKind::CommandButton, "Y", "", 3, 0, 3, 10, "&Yes", 7, 1, FlagNone},
  };
  const WindowDef w{"W", "W", 5, 5, 10, 30, 2, false, 7, 0, rows, 2};
  CreateWindow(w);
  // T has tab index 0, so showing the window puts the focus there and the first "y" is typed, not
  // taken as the button's access key.
  ShowWindow("W");
  OnEvent(Ctl("W", "Y"), Event::Click, LogClick);
  DeliverInput(Text("y"));
  EXPECT_EQ(GetText(Ctl("W", "T"), Prop::Text), "y");
  EXPECT_TRUE(Log.empty());
  DeliverInput(KeyEvent('Y', false, true));  // Alt+Y reaches the button from the text box
  DeliverInput(Text("y"));                   // its echo, if a backend sends one, is dropped
  // A single entry: the dropped echo neither pressed the button again nor reached the text box.
  EXPECT_EQ(Log, (std::vector<std::string>{"Click W.Y"}));
  DeliverInput(Text("y"));  // the focus is on the button now: the letter is a key again
  EXPECT_EQ(Log, (std::vector<std::string>{"Click W.Y", "Click W.Y"}));
  EXPECT_EQ(GetText(Ctl("W", "T"), Prop::Text), "y");
}

TEST_F(ChoiceTest, DisabledTextBoxTakesNeitherFocusNorText) {
  const ControlId box = Ctl("Fsettei", "Text1");
  SetProperty(box, Prop::Enabled, 0);
  Click("Text1");
  EXPECT_NE(FocusedControl(), box);
  // Asking for the focus from the program is ignored for a disabled control, just as the click
  // was.
  SetFocus(box);
  EXPECT_NE(FocusedControl(), box);
  DeliverInput(Text("12"));
  EXPECT_EQ(GetText(box, Prop::Text), "");
}

TEST_F(ChoiceTest, PropertiesReadBackAsSet) {
  const ControlId label = Ctl("Fsettei", "Label1");
  SetProperty(label, Prop::Caption, "最高");
  EXPECT_EQ(GetText(label, Prop::Caption), "最高");
  // 20 is 16 + 4, so 4 is read back.
  SetProperty(label, Prop::BackColor, 20);  // folded into 0..15
  EXPECT_EQ(GetProperty(label, Prop::BackColor), 4);
  EXPECT_EQ(GetProperty(label, Prop::Enabled), 0);
  EXPECT_EQ(GetProperty(Ctl("Fsettei", "Owaru"), Prop::Enabled), -1);
  // A check box keeps the value 2 as given; it is not reduced to 0 or 1.
  SetProperty(Ctl("Fsettei", "Check4"), Prop::Value, 2);
  EXPECT_EQ(GetProperty(Ctl("Fsettei", "Check4"), Prop::Value), 2);
}

}  // namespace
