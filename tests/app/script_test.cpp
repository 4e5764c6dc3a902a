/*
 * Checks the script language at two levels: ReadScriptLine, which turns one line of text into a
 * ScriptLine or an error text, and RunScript, which takes a whole script and reports on stderr
 * with the script's name and line number. The reader tests pair accepted lines with the fields
 * they fill, and refused lines with their exact messages. The runner test covers only scripts that
 * fail before their start line, so no program is started here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/script.h"
#include "platform/os/clock.h"

namespace {

using K = ScriptLine::Kind;
using W = ScriptLine::PrintWhat;

TEST(ScriptReader, CommandsAreReadIntoTheirParts) {
  ScriptLine line;
  std::string error;
  // The EXPECT inside reports the text and the reader's reason; the returned value lets the
  // caller's ASSERT_TRUE stop the test before it looks at fields that were not filled. One
  // ScriptLine serves all the reads.
  auto read = [&](const char* text) {
    const bool ok = ReadScriptLine(text, line, error);
    EXPECT_TRUE(ok) << text << ": " << error;
    return ok;
  };

  // Blanks around the command and a carriage return at the end are dropped, so a script with CRLF
  // line ends reads the same.
  ASSERT_TRUE(read("  wait 1500 \r"));
  EXPECT_EQ(line.What, K::Wait);
  EXPECT_EQ(line.Ms, 1500);

  ASSERT_TRUE(read("click Momiro.Start"));
  EXPECT_EQ(line.What, K::Click);
  EXPECT_EQ(line.Text, "Momiro.Start");

  ASSERT_TRUE(read("mouse 600 -3"));
  EXPECT_EQ(line.Event.Type, InputEvent::MouseDown);
  EXPECT_EQ(line.Event.X, 600);
  EXPECT_EQ(line.Event.Y, -3);

  ASSERT_TRUE(read("key Shift+Tab"));
  EXPECT_EQ(line.Event.KeyCode, KeyTab);
  EXPECT_TRUE(line.Event.Shift);
  ASSERT_TRUE(read("key Alt+y"));
  // A letter after a modifier becomes its upper-case key code, while a lone printable character
  // goes in as text.
  EXPECT_EQ(line.Event.KeyCode, 'Y');
  EXPECT_TRUE(line.Event.Alt);
  ASSERT_TRUE(read("key 7"));  // a printable character is typed
  EXPECT_EQ(line.Event.Type, InputEvent::TextInput);
  EXPECT_EQ(line.Event.Text, "7");

  // The text after "type" is kept as it stands, with both inner spaces.
  ASSERT_TRUE(read("type 12.5  x"));
  EXPECT_EQ(line.Event.Text, "12.5  x");

  // The property is what follows the last dot and the rest names the target, so a single dot, as
  // in Fsettei.Visible, addresses the window itself.
  ASSERT_TRUE(read("print Momiro.Text1.Text"));
  EXPECT_EQ(line.Print, W::Property);
  EXPECT_EQ(line.Text, "Momiro.Text1");
  EXPECT_EQ(line.Property, Prop::Text);
  ASSERT_TRUE(read("print Fsettei.Visible"));
  EXPECT_EQ(line.Text, "Fsettei");
  EXPECT_EQ(line.Property, Prop::Visible);
  // A state path is not split at its dot; index and member stay in one text.
  ASSERT_TRUE(read("print state TempAlarms[2].Message"));
  EXPECT_EQ(line.Print, W::State);
  EXPECT_EQ(line.Text, "TempAlarms[2].Message");
  ASSERT_TRUE(read("print pixel 639 399"));
  EXPECT_EQ(line.Print, W::Pixel);
  EXPECT_EQ(line.X, 639);
  EXPECT_EQ(line.Y, 399);
  // The highest entry accepted; 16 is among the refused lines below.
  ASSERT_TRUE(read("print palette 15"));
  EXPECT_EQ(line.X, 15);
  ASSERT_TRUE(read("print clock"));
  EXPECT_EQ(line.Print, W::Clock);

  ASSERT_TRUE(read("close"));
  EXPECT_EQ(line.What, K::Close);
  EXPECT_EQ(line.Event.Type, InputEvent::CloseRequest);

  ASSERT_TRUE(read("date 2026-05-05 10:37"));
  EXPECT_EQ(line.What, K::Date);
  EXPECT_DOUBLE_EQ(line.Date, MakeDateTime(2026, 5, 5, 10, 37, 0));

  ASSERT_TRUE(read("box temp 120"));
  EXPECT_EQ(line.What, K::Box);
  // The reader hands on the box command's words unsplit.
  EXPECT_EQ(line.Text, "temp 120");

  for (const char* blank : {"", "   ", "# a comment", "\t# indented"}) {
    ASSERT_TRUE(read(blank));
    EXPECT_EQ(line.What, K::Blank) << blank;
  }
}

// Each bad line is refused with the message a script's author sees.
TEST(ScriptReader, BadLinesAreRefusedWithTheirReason) {
  // The messages are compared whole, so rewording one in the reader means changing it here. The
  // twenty-digit wait does not fit in 64 bits and has to be refused, not wrapped. "close now" is
  // an unknown command because close takes nothing after it, and a bare "key" leaves the name
  // empty, hence the space at the end of its message.
  const struct {
    const char* Line;
    const char* Error;
  } cases[] = {
      {"wait", "expected a whole number for wait"},
      {"wait -1", "wait takes a time of 0 ms or more"},
      {"wait 10ms", "expected a whole number for wait"},
      {"wait 99999999999999999999", "expected a whole number for wait"},
      {"click Start", "click takes WINDOW.CONTROL"},
      {"mouse 10", "expected a whole number for y"},
      {"key F13", "unknown key F13"},
      {"close now", "unknown command close"},
      {"key", "unknown key "},
      {"print", "unknown print"},
      {"print Momiro", "expected WINDOW.CONTROL.PROPERTY"},
      {"print Momiro.Start.Colour", "unknown property Colour"},
      {"print palette 16", "palette entries are 0 to 15"},
      {"print pixel 3", "expected a whole number for y"},
      {"screenshot", "screenshot takes a file name"},
      {"date 2026-13-01 10:00", "date takes YYYY-MM-DD HH:MM"},
      {"date 2026-05-05 10:00 extra", "date takes YYYY-MM-DD HH:MM"},
      {"start now", "unknown command start"},
      {"jump 3", "unknown command jump"},
  };
  for (const auto& c : cases) {
    ScriptLine line;
    // Set to something other than Blank beforehand, so that the last check proves the reader
    // cleared it.
    line.What = K::Wait;
    std::string error;
    EXPECT_FALSE(ReadScriptLine(c.Line, line, error)) << c.Line;
    EXPECT_EQ(error, c.Error) << c.Line;
    EXPECT_EQ(line.What, K::Blank) << c.Line;  // nothing half-read is left to run
  }
}

// Lines before "start" set up the clock and the box; any other command there is named as
// misplaced, even when it is also malformed, and comments and blank lines pass.
TEST(ScriptRunner, LinesBeforeStartAreOnlyDatesAndBoxCommands) {
  // Comments and blank lines count towards the line number, so the click is reported at 3. A date
  // is allowed before start, so a bad one gets its own reason instead of the misplaced message.
  const struct {
    const char* Script;
    const char* Error;
  } cases[] = {
      {"wait x\nstart\n", "t:1: only date, box and disk lines may stand before start\n"},
      {"# note\n\nclick Momiro.Start\nstart\n", "t:3: only date, box and disk lines may stand before start\n"},
      {"# note\n\ndate 2026-13-01 10:00\nstart\n", "t:3: date takes YYYY-MM-DD HH:MM\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // Capturing begins before the run and ends with GetCapturedStderr, which has to be called in
    // each round before the next capture can start.
    testing::internal::CaptureStderr();
    const int status = RunScript(c.Script, "t", out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Error) << c.Script;
    EXPECT_EQ(status, 2) << c.Script;
  }
}

}  // namespace
