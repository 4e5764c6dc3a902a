// The controls the windows' code names are looked up once, at creation: every name the
// program's two windows use is there, and a name that is not is reported, not fatal.
#include <gtest/gtest.h>

#include <string>

#include "forms/forms.h"
#include "ui/controls.h"
#include "ui/fixture.h"
#include "ui/fsettei.h"
#include "ui/ondokei.h"

namespace {

using uitest::UiTest;

class WindowControls : public UiTest {};

TEST_F(WindowControls, EveryNameTheWindowsCodeUsesIsFoundAtCreation) {
  Boot();
  EXPECT_EQ(MissingMainControls(), "");
  EXPECT_EQ(MissingSettingsControls(), "");
}

struct Ids {
  ControlId Window = -1, Here = -1, Gone = -1, AlsoGone = -1;
};
constexpr NamedControl<Ids> Names[] = {
    {"", &Ids::Window}, {"Here", &Ids::Here}, {"Gone", &Ids::Gone}, {"AlsoGone", &Ids::AlsoGone}};

TEST(LookUpControls, NamesWhatIsMissingAndLeavesItsIdInvalid) {
  ResetForms();
  const ControlDef rows[] = {{ControlKind::Label, "Here", "", 0, 0, 1, 10, "x", 7, -1, FlagNone}};
  const WindowDef w{"W", "W", 5, 5, 10, 30, 2, false, 7, 0, rows, 1};
  CreateWindow(w);
  Ids ids;
  EXPECT_EQ(LookUpControls("W", Names, ids), "W.Gone W.AlsoGone");
  EXPECT_EQ(ids.Window, FindControl("W", ""));
  EXPECT_EQ(ids.Here, FindControl("W", "Here"));
  EXPECT_EQ(ids.Gone, -1);
  // What the code then does with the missing one is nothing, not an abort.
  SetProperty(ids.Gone, Prop::Caption, "y");
  EXPECT_EQ(GetText(ids.Gone, Prop::Caption), "");
  Ids none;
  EXPECT_EQ(LookUpControls("NoSuchWindow", Names, none),
            "NoSuchWindow NoSuchWindow.Here NoSuchWindow.Gone NoSuchWindow.AlsoGone");
  ResetForms();
}

}  // namespace
