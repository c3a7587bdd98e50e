#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;
namespace keys = test::keys;

using Tones = std::vector<unsigned>;

std::string Pad(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() { s.WithToolkitDefaults(); }
  int Run(const std::function<void()>& step) { return s.Run(step); }
  // The message window's interior, row r (1..9), columns 51-79.
  std::string Interior(int r) const { return s.Text(14 + r, 51, 29); }
  Session s;
};

TEST_F(DialogsTest, MessageBoxShowsTitleTextAndWaitsForEnterOnly) {
  s.Press({keys::kEsc, RawKey::Char(' '), keys::F(1), keys::kEnter});
  EXPECT_EQ(Run([&] { ShowMessage(s.ui(), " Meldung ", "Karte nicht gefunden."); }),
            Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_EQ(s.Text(14, 59, 9), " Meldung ");  // (30 - 9) div 2 = column 10
  EXPECT_EQ(s.Text(14, 58, 1), "\xCD");
  EXPECT_EQ(Interior(1), Pad("Karte nicht gefunden.", 29));
  EXPECT_EQ(Interior(9), Pad("Weiter mit Return.", 29));
  for (int r = 2; r <= 8; ++r) EXPECT_EQ(Interior(r), Pad("", 29)) << r;
  EXPECT_EQ(s.Attr(15, 51), 0x4E);
  EXPECT_EQ(s.Attr(23, 79), 0x4E);
  EXPECT_EQ(s.Tones(), Tones{});
  // The box stays active: output goes on in its interior.
  EXPECT_EQ(s.Cursor().column, 69);
  EXPECT_EQ(s.Cursor().row, 23);
}

TEST_F(DialogsTest, MessageBoxKeepsWaitingWithoutEnter) {
  s.Press({keys::kEsc, RawKey::Char(' ')});
  EXPECT_EQ(Run([&] { ShowMessage(s.ui(), " Meldung ", "x"); }), kScriptExhausted);
}

TEST_F(DialogsTest, ErrorBoxHasItsTitleAndBreaksLinesAtCrLf) {
  s.Press(keys::kEnter);
  Run([&] { ShowError(s.ui(), "Erste Zeile\r\nzweite Zeile"); });
  EXPECT_EQ(s.Text(14, 60, 8), " Fehler ");  // (30 - 8) div 2 = column 11
  EXPECT_EQ(Interior(1), Pad("Erste Zeile", 29));
  EXPECT_EQ(Interior(2), Pad("zweite Zeile", 29));
  EXPECT_EQ(Interior(9), Pad("Weiter mit Return.", 29));
}

struct YesNoCase {
  std::vector<RawKey> keys;
  bool yes;
  bool cancelled;
  std::string echoed;  // what the answer row shows after the prompt
  Tones tones;
};

TEST_F(DialogsTest, AskYesNoAnswers) {
  const std::vector<YesNoCase> cases = {
      {{keys::kEnter}, true, false, "j", {}},
      {{RawKey::Char('n')}, false, false, "n", {}},
      {{RawKey::Char('N')}, false, false, "N", {}},
      {{RawKey::Char('0')}, false, false, "0", {}},
      {{RawKey::Char('y')}, true, false, "y", {}},
      {{RawKey::Char('Y')}, true, false, "Y", {}},
      {{RawKey::Char('1')}, true, false, "1", {}},
      {{RawKey::Char('J')}, true, false, "J", {}},
      {{RawKey::Char('x'), keys::F(2), RawKey::Char('n')}, false, false, "n", {330, 330}},
      {{keys::kEsc}, true, true, "\x1B", {}},
  };
  for (const YesNoCase& c : cases) {
    Session t;
    t.WithToolkitDefaults();
    for (RawKey k : c.keys) t.Press(k);
    bool yes = !c.yes;
    EXPECT_EQ(t.Run([&] { yes = AskYesNo(t.ui(), "Wirklich?"); }), Session::kReturned);
    EXPECT_EQ(yes, c.yes) << c.echoed;
    EXPECT_EQ(t.tk().cancelled, c.cancelled) << c.echoed;
    EXPECT_EQ(t.Text(14, 60, 7), " Frage ");  // (30 - 7) div 2 = column 11
    EXPECT_EQ(t.Text(15, 51, 29), Pad("Wirklich?", 29));
    // The answer column (55) lies outside the box: the answer follows the
    // prompt directly.
    EXPECT_EQ(t.Text(16, 51, 29), Pad("(j/n):  [j]" + c.echoed, 29)) << c.echoed;
    EXPECT_EQ(t.Attr(16, 51), 0x4E);  // the prompt in the box's prompt colour
    EXPECT_EQ(t.Attr(16, 62), 0x4F);  // the answer highlighted
    EXPECT_EQ(t.Tones(), c.tones) << c.echoed;
    EXPECT_EQ(t.Cursor().row, 17);
    EXPECT_EQ(t.Cursor().column, 51);
    EXPECT_EQ(t.console().TextAttribute(), 0x4E);
    EXPECT_EQ(t.tk().allowed_depth, 0);
  }
}

TEST_F(DialogsTest, CtrlCInADialogEndsTheProgram) {
  s.Press(keys::kCtrlC);
  EXPECT_EQ(Run([&] { AskYesNo(s.ui(), "Wirklich?"); }), 0);
  EXPECT_EQ(s.report, "");
}

TEST_F(DialogsTest, ShiftF10InAskYesNoClearsTheBoxAndKeepsTheDefault) {
  s.Press(keys::kShiftF10);
  bool yes = false;
  Run([&] { yes = AskYesNo(s.ui(), "Wirklich?"); });
  EXPECT_TRUE(yes);
  EXPECT_FALSE(s.tk().cancelled);
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(Interior(r), Pad("", 29)) << r;
  EXPECT_EQ(s.Text(14, 60, 7), " Frage ");  // the frame stays
  EXPECT_EQ(s.tk().allowed_chars, [] {
    Toolkit fresh;
    ToolkitDefaults(fresh);
    return fresh.allowed_chars;
  }());
}

TEST_F(DialogsTest, QuitQuestion) {
  struct Case {
    RawKey key;
    bool quit;
  };
  for (const Case& c : {Case{RawKey::Char('j'), true}, Case{keys::kEnter, true},
                        Case{RawKey::Char('n'), false}, Case{keys::kEsc, false}}) {
    Session t;
    t.WithToolkitDefaults();
    t.Press(c.key);
    bool quit = !c.quit;
    t.Run([&] { quit = QuitQuestion(t.ui()); });
    EXPECT_EQ(quit, c.quit) << int(c.key.code);
    EXPECT_EQ(t.Text(15, 51, 29), Pad("Willst Du das Programm", 29));
    EXPECT_EQ(t.Text(16, 51, 29), Pad("tats\x84"
                                      "chlich beenden?",
                                      29));
    EXPECT_EQ(t.Text(17, 51, 11), "(j/n):  [j]");
  }
}

// A prompt in a window as wide as the screen, where the answer column 55 lies
// inside.
class ChoicePromptTest : public DialogsTest {
 protected:
  ChoicePromptTest() {
    s.console().SetWindow(1, 1, 80, 25);
    s.tk().allowed_chars.reset();
    s.tk().allowed_chars.set('a').set('b').set('w');
  }
  KeyCode Ask(std::string_view prompt, std::string_view help = "") {
    KeyCode k = 0;
    last_run = Run([&] { k = ChoicePrompt(s.ui(), prompt, help); });
    return k;
  }
  int last_run = 0;
};

TEST_F(ChoicePromptTest, EnterTakesTheBracketedKeyAndTheAnswerStandsOnTheAnswerColumn) {
  s.Press(keys::kEnter);
  EXPECT_EQ(Ask("Weiter? [w]"), 'w');
  EXPECT_EQ(s.Text(1, 1, 11), "Weiter? [w]");
  EXPECT_EQ(s.Text(1, 12, 43), Pad("", 43));
  EXPECT_EQ(s.Text(1, 55, 1), "w");
  EXPECT_EQ(s.Attr(1, 1), 2);    // PromptColour
  EXPECT_EQ(s.Attr(1, 55), 10);  // HighlightColour
  EXPECT_EQ(s.Cursor().row, 2);
  EXPECT_EQ(s.Cursor().column, 1);
  EXPECT_EQ(s.console().TextAttribute(), 7);
}

TEST_F(ChoicePromptTest, WithoutDefaultEnterWaitsSilentlyAndOtherKeysBeep) {
  s.Press({keys::kEnter, RawKey::Char('x'), keys::kDel, RawKey::Char('b')});
  EXPECT_EQ(Ask("Was? "), 'b');
  EXPECT_EQ(s.Tones(), (Tones{330, 330}));
}

TEST_F(ChoicePromptTest, EscSetsCancelledAndEndsOnlyWhenAllowed) {
  s.Press({keys::kEsc, RawKey::Char('a')});
  EXPECT_EQ(Ask("Was? "), 'a');
  EXPECT_TRUE(s.tk().cancelled);
  EXPECT_EQ(s.Tones(), Tones{});

  s.tk().allowed_chars.set(key::kEsc);
  s.Press(keys::kEsc);
  EXPECT_EQ(Ask("Was? "), key::kEsc);
  EXPECT_TRUE(s.tk().cancelled);

  s.Press(RawKey::Char('a'));
  Ask("Was? ");
  EXPECT_FALSE(s.tk().cancelled);  // cleared by the next prompt
}

TEST_F(ChoicePromptTest, F1ShowsTheHelpAndTakesTheAnswerBelowIt) {
  s.Press({keys::F(1), RawKey::Char('a')});
  EXPECT_EQ(Ask("Was? ", "Hilfe zu a und b"), 'a');
  EXPECT_EQ(s.Text(2, 1, 17), "Hilfe zu a und b ");
  EXPECT_EQ(s.Text(3, 1, 21), " F1  --> diese Info  ");
  EXPECT_EQ(s.Attr(2, 1), 7);
  EXPECT_EQ(s.Text(4, 55, 1), "a");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(ChoicePromptTest, F1WithEmptyHelpWritesAnEmptyRow) {
  s.Press({keys::F(1), RawKey::Char('a')});
  Ask("Was? ");
  EXPECT_EQ(s.Row(2), Pad("", 80));
  EXPECT_EQ(s.Text(3, 1, 20), " F1  --> diese Info ");
  EXPECT_EQ(s.Text(4, 55, 1), "a");
}

TEST_F(ChoicePromptTest, PromptIsCutTo72Characters) {
  s.Press(RawKey::Char('a'));
  Ask(std::string(80, 'p') + "[w]");
  EXPECT_EQ(s.Text(1, 56, 18), std::string(17, 'p') + " ");
  EXPECT_EQ(s.Text(1, 55, 1), "a");
}

TEST_F(DialogsTest, YesNoPromptHasNoDefaultAndEscOnlyMarksCancelled) {
  s.console().SetWindow(1, 1, 80, 25);
  s.Press({keys::kEnter, keys::kEsc, RawKey::Char('x'), RawKey::Char('y')});
  bool yes = false;
  EXPECT_EQ(Run([&] { yes = YesNoPrompt(s.ui(), "Sicher? ", ""); }), Session::kReturned);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(s.tk().cancelled);
  EXPECT_EQ(s.Tones(), Tones{330});
  EXPECT_EQ(s.Text(1, 55, 1), "y");
  EXPECT_EQ(s.tk().allowed_depth, 0);
  EXPECT_TRUE(s.tk().allowed_chars.test('x'));  // the caller's set is back
}

TEST_F(DialogsTest, YesNoDefaultNoTakesNWithEnterAndWaitsAfterEsc) {
  s.console().SetWindow(1, 1, 80, 25);
  s.Press({keys::kEsc, keys::kEnter});
  bool yes = true;
  Run([&] { yes = YesNoDefaultPrompt(s.ui(), "Sicher?", false, ""); });
  EXPECT_FALSE(yes);
  EXPECT_TRUE(s.tk().cancelled);
  EXPECT_EQ(s.Text(1, 1, 11), "Sicher? [n]");
  EXPECT_EQ(s.Text(1, 55, 1), "n");
  EXPECT_EQ(s.Tones(), Tones{});
}

TEST_F(DialogsTest, PressAnyKeyRemovesItsOwnLine) {
  Console& con = s.console();
  con.SetWindow(1, 1, 80, 10);
  con.WriteText("oben\r\n");
  con.MoveCursor(1, 3);
  con.WriteText("darunter");
  con.MoveCursor(1, 2);
  s.Press(keys::F(5));
  KeyCode k = 0;
  Run([&] { k = PressAnyKey(s.ui()); });
  EXPECT_EQ(k, 187 + 4);
  EXPECT_EQ(s.Text(1, 1, 5), "oben ");
  EXPECT_EQ(s.Text(2, 1, 9), "darunter ");  // moved up into the prompt's row
  EXPECT_EQ(s.Row(3), Pad("", 80));
  EXPECT_EQ(s.Cursor().row, 2);
  EXPECT_EQ(s.Cursor().column, 1);
}

TEST_F(DialogsTest, PressAnyKeyShowsItsPromptWhileWaiting) {
  s.console().SetWindow(1, 1, 80, 10);
  Run([&] { PressAnyKey(s.ui()); });
  const ScreenImage& shown = s.terminal.presented();
  std::string row;
  for (int x = 0; x < 28; ++x) row += static_cast<char>(shown.cells[0][x].ch);
  EXPECT_EQ(row, "weiter --> irgendeine Taste ");
}

TEST_F(DialogsTest, ErrorLineIsRedToTheRowEndAndKeepsTheAttribute) {
  Console& con = s.console();
  con.SetWindow(11, 3, 40, 8);
  con.SetTextAttribute(0x71);
  con.MoveCursor(5, 2);
  ErrorLine(s.ui(), "Falsch");
  EXPECT_EQ(s.Text(4, 15, 6), "Falsch");
  EXPECT_EQ(s.Attr(4, 15), 79);
  EXPECT_EQ(s.Attr(4, 40), 79);  // the rest of the row
  EXPECT_EQ(s.Attr(4, 41), 7);   // not beyond the window
  EXPECT_EQ(s.Attr(4, 14), 7);   // nor before the cursor
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(con.TextAttribute(), 0x71);
}

TEST(AllowedCharsTest, PushAndPopRestoreEachLevel) {
  Toolkit tk;
  ToolkitDefaults(tk);
  std::vector<CharSet> seen;
  for (int level = 0; level < 8; ++level) {
    seen.push_back(tk.allowed_chars);
    PushAllowedChars(tk);
    tk.allowed_chars.reset().set(static_cast<std::size_t>('a' + level));
  }
  for (int level = 7; level >= 0; --level) {
    PopAllowedChars(tk);
    EXPECT_EQ(tk.allowed_chars, seen[static_cast<std::size_t>(level)]) << level;
  }
  EXPECT_EQ(tk.allowed_depth, 0);
}

TEST(AllowedCharsTest, SavesBeyondEightAreRefusedAndStayPaired) {
  Toolkit tk;
  ToolkitDefaults(tk);
  const CharSet original = tk.allowed_chars;
  const Colours colours = tk.colours;
  for (int level = 0; level < 20; ++level) {
    PushAllowedChars(tk);
    tk.allowed_chars.reset().set(static_cast<std::size_t>(level));
  }
  for (int level = 0; level < 20; ++level) PopAllowedChars(tk);
  EXPECT_EQ(tk.allowed_chars, original);
  EXPECT_EQ(tk.allowed_depth, 0);
  EXPECT_EQ(tk.colours.normal, colours.normal);  // nothing next to the stack is touched
  PopAllowedChars(tk);                           // one pop too many does nothing
  EXPECT_EQ(tk.allowed_depth, 0);
  EXPECT_EQ(tk.allowed_chars, original);
}

}  // namespace
}  // namespace kiv
