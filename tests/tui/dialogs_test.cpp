/*
 * Drives the toolkit's dialogs with scripted keys and compares the screen, colours, tones and
 * answers they leave behind. A test queues its keys first and then runs the dialog inside the
 * session, since a dialog that finds no key left ends the run. The boxed dialogs are read at fixed
 * screen positions, while the plain prompts run in a window as wide as the screen, so that their
 * answer column 55 exists. Several tests also compare the toolkit's accepted characters
 * afterwards, because that set is shared state which a dialog has to hand back as it found it.
 */
#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/toolkit_session.h"

namespace kiv {
namespace {

using test::ToolkitSession;

using Tones = std::vector<unsigned>;

// Brings a text to exactly the width, so comparing a whole row also proves that nothing stands
// after the text; a longer text would be cut.
std::string Pad(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() { s.WithToolkitDefaults(); }
  // The result tells how the step ended: kReturned when it came back, kScriptExhausted when it
  // still wanted a key after the last one, or else the program's exit code, such as 0 after
  // Ctrl-C.
  int Run(const std::function<void()>& step) { return s.Run(step); }
  // The message window's interior, row r (1..9), columns 51-79.
  std::string Interior(int r) const { return s.Text(14 + r, 51, 29); }
  ToolkitSession s;
};

// The accepted characters as the toolkit's defaults give them.
CharSet DefaultAllowedChars() {
  // Built from a new Toolkit, so a set that a dialog left changed in the session cannot slip into
  // the expected value.
  Toolkit fresh;
  ToolkitDefaults(fresh);
  return fresh.allowed_chars;
}

TEST_F(DialogsTest, MessageBoxShowsTitleTextAndWaitsForEnterOnly) {
  // The first three keys must be swallowed without a tone; Exhausted below shows that all four
  // were read.
  s.Press({key::kEsc, Key::Char(' '), key::kF1, key::kEnter});
  EXPECT_EQ(Run([&] { ShowMessage(s.ui(), " Meldung ", "Karte nicht gefunden."); }),
            ToolkitSession::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_EQ(s.Text(14, 59, 9), " Meldung ");  // (30 - 9) div 2 = column 10
  EXPECT_EQ(s.Text(14, 58, 1), "\xCD");
  EXPECT_EQ(Interior(1), Pad("Karte nicht gefunden.", 29));
  // These 18 characters fill columns 51 to 68, which is why the cursor is expected at column 69
  // below.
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
  s.Press({key::kEsc, Key::Char(' ')});
  EXPECT_EQ(Run([&] { ShowMessage(s.ui(), " Meldung ", "x"); }), kScriptExhausted);
}

TEST_F(DialogsTest, ErrorBoxHasItsTitleAndBreaksLinesAtCrLf) {
  s.Press(key::kEnter);
  Run([&] { ShowError(s.ui(), "Erste Zeile\r\nzweite Zeile"); });
  EXPECT_EQ(s.Text(14, 60, 8), " Fehler ");  // (30 - 8) div 2 = column 11
  EXPECT_EQ(Interior(1), Pad("Erste Zeile", 29));
  EXPECT_EQ(Interior(2), Pad("zweite Zeile", 29));
  EXPECT_EQ(Interior(9), Pad("Weiter mit Return.", 29));
}

struct YesNoCase {
  std::vector<Key> keys;
  bool yes;
  // Separate from yes: Esc sets it and still leaves the default answer in yes.
  bool cancelled;
  std::string echoed;  // what the answer row shows after the prompt
  Tones tones;
};

TEST_F(DialogsTest, AskYesNoAnswers) {
  const std::vector<YesNoCase> cases = {
      {{key::kEnter}, true, false, "j", {}},
      {{Key::Char('n')}, false, false, "n", {}},
      {{Key::Char('N')}, false, false, "N", {}},
      {{Key::Char('0')}, false, false, "0", {}},
      {{Key::Char('y')}, true, false, "y", {}},
      {{Key::Char('Y')}, true, false, "Y", {}},
      {{Key::Char('1')}, true, false, "1", {}},
      {{Key::Char('J')}, true, false, "J", {}},
      {{Key::Char('x'), Key::Extended(188) /* F2 */, Key::Char('n')},
       false,
       false,
       "n",
       {tone::kRefused, tone::kRefused}},
      // The character that shares Shift-F10's code is no key.
      {{Key::Char(key::kShiftF10.code), Key::Char('n')}, false, false, "n", {tone::kRefused}},
      {{key::kEsc}, true, true, "\x1B", {}},
  };
  for (const YesNoCase& c : cases) {
    // A session of its own for each case, as the expected tones, cursor and box contents hold for
    // a single question.
    ToolkitSession t;
    t.WithToolkitDefaults();
    for (Key k : c.keys) t.Press(k);
    // Starts as the opposite of the expected answer, so a dialog that never sets it fails.
    YesNoAnswer answer{!c.yes};
    EXPECT_EQ(t.Run([&] { answer = AskYesNo(t.ui(), "Wirklich?", true); }),
              ToolkitSession::kReturned);
    EXPECT_EQ(answer.yes, c.yes) << c.echoed;
    EXPECT_EQ(answer.cancelled, c.cancelled) << c.echoed;
    EXPECT_EQ(t.Text(14, 60, 7), " Frage ");  // (30 - 7) div 2 = column 11
    EXPECT_EQ(t.Text(15, 51, 29), Pad("Wirklich?", 29));
    // The answer column (55) lies outside the box: the answer follows the
    // prompt directly.
    EXPECT_EQ(t.Text(16, 51, 29), Pad("(j/n):  [j]" + c.echoed, 29)) << c.echoed;
    EXPECT_EQ(t.Attr(16, 51), 0x4E);  // the prompt in the box's prompt colour
    // "(j/n):  [j]" has 11 characters in columns 51 to 61, so the answer falls on column 62.
    EXPECT_EQ(t.Attr(16, 62), 0x4F);  // the answer highlighted
    EXPECT_EQ(t.Tones(), c.tones) << c.echoed;
    EXPECT_EQ(t.Cursor().row, 17);
    EXPECT_EQ(t.Cursor().column, 51);
    EXPECT_EQ(t.console().TextAttribute(), 0x4E);
    EXPECT_EQ(t.tk().allowed_chars, DefaultAllowedChars());
  }
}

TEST_F(DialogsTest, CtrlCInADialogEndsTheProgramAndGivesBackTheAcceptedSet) {
  s.Press(key::kCtrlC);
  // The question is left without an answer here, so the accepted set has to be restored on the way
  // out as well as on a normal return.
  EXPECT_EQ(Run([&] { AskYesNo(s.ui(), "Wirklich?", true); }), 0);
  EXPECT_EQ(s.report, "");
  EXPECT_EQ(s.tk().allowed_chars, DefaultAllowedChars());
}

TEST_F(DialogsTest, ShiftF10InAskYesNoClearsTheBoxAndKeepsTheDefault) {
  s.Press(key::kShiftF10);
  // Starts as no, so the yes below can only come from the default passed in. Unlike Esc, this key
  // leaves cancelled unset.
  YesNoAnswer answer{false};
  Run([&] { answer = AskYesNo(s.ui(), "Wirklich?", true); });
  EXPECT_TRUE(answer.yes);
  EXPECT_FALSE(answer.cancelled);
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(Interior(r), Pad("", 29)) << r;
  EXPECT_EQ(s.Text(14, 60, 7), " Frage ");  // the frame stays
  EXPECT_EQ(s.tk().allowed_chars, DefaultAllowedChars());
}

TEST_F(DialogsTest, QuitQuestion) {
  struct Case {
    Key key;
    bool quit;
  };
  // Esc must mean no here, although AskYesNo with a default of yes answers yes to it and merely
  // sets cancelled. Enter still takes the j in brackets.
  for (const Case& c : {Case{Key::Char('j'), true}, Case{key::kEnter, true},
                        Case{Key::Char('n'), false}, Case{key::kEsc, false}}) {
    ToolkitSession t;
    t.WithToolkitDefaults();
    t.Press(c.key);
    bool quit = !c.quit;
    t.Run([&] { quit = QuitQuestion(t.ui()); });
    EXPECT_EQ(quit, c.quit) << int(c.key.code);
    EXPECT_EQ(t.Text(15, 51, 29), Pad("Willst Du das Programm", 29));
    // The literal is split after \x84 because the following c is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(t.Text(16, 51, 29), Pad("tats\x84"
                                      "chlich beenden?",
                                      29));
    // The question takes two rows of the box, so its prompt stands one row lower than under the
    // one-line "Wirklich?".
    EXPECT_EQ(t.Text(17, 51, 11), "(j/n):  [j]");
  }
}

// A prompt in a window as wide as the screen, where the answer column 55 lies
// inside.
class ChoicePromptTest : public DialogsTest {
 protected:
  // Runs after the base constructor, so the three letters replace the toolkit's default set; a
  // test that needs more adds them itself.
  ChoicePromptTest() {
    s.console().SetWindow(1, 1, 80, 25);
    s.tk().allowed_chars.reset();
    s.tk().allowed_chars.set('a').set('b').set('w');
  }
  // When the run ends before the prompt returns, last is not assigned and the key of an earlier
  // call comes back.
  Key Ask(std::string_view prompt, std::string_view help = "") {
    Run([&] { last = ChoicePrompt(s.ui(), prompt, help); });
    return last.key;
  }
  KeyChoice last;
};

TEST_F(ChoicePromptTest, EnterTakesTheBracketedKeyAndTheAnswerStandsOnTheAnswerColumn) {
  s.Press(key::kEnter);
  EXPECT_EQ(Ask("Weiter? [w]"), Key::Char('w'));
  EXPECT_EQ(s.Text(1, 1, 11), "Weiter? [w]");
  // The prompt ends in column 11, and the 43 cells from 12 to 54 stay blank up to the answer.
  EXPECT_EQ(s.Text(1, 12, 43), Pad("", 43));
  EXPECT_EQ(s.Text(1, 55, 1), "w");
  EXPECT_EQ(s.Attr(1, 1), 2);    // PromptColour
  EXPECT_EQ(s.Attr(1, 55), 10);  // HighlightColour
  EXPECT_EQ(s.Cursor().row, 2);
  EXPECT_EQ(s.Cursor().column, 1);
  EXPECT_EQ(s.console().TextAttribute(), 7);
}

TEST_F(ChoicePromptTest, WithoutDefaultEnterWaitsSilentlyAndOtherKeysBeep) {
  s.Press({key::kEnter, Key::Char('x'), key::kDel, Key::Char('b')});
  EXPECT_EQ(Ask("Was? "), Key::Char('b'));
  // The two tones belong to x and Del; Enter without a bracketed default adds none.
  EXPECT_EQ(s.Tones(), (Tones{tone::kRefused, tone::kRefused}));
}

TEST_F(ChoicePromptTest, EscSetsCancelledAndEndsOnlyWhenAllowed) {
  s.Press({key::kEsc, Key::Char('a')});
  // Esc is outside the accepted set here, so it marks the choice as cancelled and the prompt waits
  // on; the a that ends it does not clear the mark.
  EXPECT_EQ(Ask("Was? "), Key::Char('a'));
  EXPECT_TRUE(last.cancelled);
  EXPECT_EQ(s.Tones(), Tones{});

  // Once its code is in the set, Esc ends the prompt and is itself the answer.
  s.tk().allowed_chars.set(key::kEsc.code);
  s.Press(key::kEsc);
  EXPECT_EQ(Ask("Was? "), key::kEsc);
  EXPECT_TRUE(last.cancelled);

  // The mark belongs to a single prompt, so the next one must begin without it.
  s.Press(Key::Char('a'));
  Ask("Was? ");
  EXPECT_FALSE(last.cancelled);
}

TEST_F(ChoicePromptTest, F1ShowsTheHelpAndTakesTheAnswerBelowIt) {
  s.Press({key::kF1, Key::Char('a')});
  EXPECT_EQ(Ask("Was? ", "Hilfe zu a und b"), Key::Char('a'));
  EXPECT_EQ(s.Text(2, 1, 17), "Hilfe zu a und b ");
  EXPECT_EQ(s.Text(3, 1, 21), " F1  --> diese Info  ");
  EXPECT_EQ(s.Attr(2, 1), 7);
  // Help and key legend take rows 2 and 3, which moves the answer from row 1 to row 4, still in
  // column 55.
  EXPECT_EQ(s.Text(4, 55, 1), "a");
  EXPECT_EQ(s.Tones(), Tones{});
}

// Characters and extended keys share the codes 128..255; each is only what
// it is.
TEST_F(ChoicePromptTest, ACharacterIsNeverTakenForAKeyNorAKeyForACharacter) {
  // The set speaks of characters alone. Alt-T is refused although its code 0x94 is in it, and the
  // character with F1's code is taken as an answer instead of opening the help.
  s.tk().allowed_chars.set(key::kF1.code).set(0x94);
  s.Press({Key::Extended(0x94), Key::Char(key::kF1.code)});  // Alt-T has the code of the accepted ö
  EXPECT_EQ(Ask("Was? ", "Hilfe"), Key::Char(key::kF1.code));
  EXPECT_EQ(s.Text(1, 55, 1), "\xBB");
  EXPECT_EQ(s.Row(2), Pad("", 80));  // no help
  EXPECT_EQ(s.Tones(), Tones{tone::kRefused});
}

TEST_F(ChoicePromptTest, F1WithEmptyHelpWritesAnEmptyRow) {
  s.Press({key::kF1, Key::Char('a')});
  Ask("Was? ");
  EXPECT_EQ(s.Row(2), Pad("", 80));
  EXPECT_EQ(s.Text(3, 1, 20), " F1  --> diese Info ");
  // The empty help still uses up row 2, so the answer lands in the same row as with a real help
  // text.
  EXPECT_EQ(s.Text(4, 55, 1), "a");
}

TEST_F(ChoicePromptTest, PromptIsCutTo72Characters) {
  s.Press(Key::Char('a'));
  Ask(std::string(80, 'p') + "[w]");
  // Columns 56 to 72 hold the last 17 letters and column 73 is blank, so neither the other eight
  // nor "[w]" were written. Column 55 held a letter too, until the answer replaced it.
  EXPECT_EQ(s.Text(1, 56, 18), std::string(17, 'p') + " ");
  EXPECT_EQ(s.Text(1, 55, 1), "a");
}

TEST_F(DialogsTest, YesNoPromptHasNoDefaultAndEscOnlyMarksCancelled) {
  s.console().SetWindow(1, 1, 80, 25);
  // Enter is ignored silently, Esc sets cancelled, x is refused with a tone and y ends the prompt;
  // cancelled outlasts the yes.
  s.Press({key::kEnter, key::kEsc, Key::Char('x'), Key::Char('y')});
  YesNoAnswer answer{false};
  EXPECT_EQ(Run([&] { answer = YesNoPrompt(s.ui(), "Sicher? ", ""); }), ToolkitSession::kReturned);
  EXPECT_TRUE(answer.yes);
  EXPECT_TRUE(answer.cancelled);
  EXPECT_EQ(s.Tones(), Tones{tone::kRefused});
  EXPECT_EQ(s.Text(1, 55, 1), "y");
  EXPECT_EQ(s.tk().allowed_chars, DefaultAllowedChars());  // the caller's set is back
}

TEST_F(DialogsTest, YesNoDefaultNoTakesNWithEnterAndWaitsAfterEsc) {
  s.console().SetWindow(1, 1, 80, 25);
  // Esc does not end this prompt as it ends AskYesNo; the Enter after it takes the n in brackets.
  s.Press({key::kEsc, key::kEnter});
  YesNoAnswer answer{true};
  Run([&] { answer = YesNoDefaultPrompt(s.ui(), "Sicher?", false, ""); });
  EXPECT_FALSE(answer.yes);
  EXPECT_TRUE(answer.cancelled);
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
  // Goes back to the empty row between the two texts, where the prompt will be written.
  con.MoveCursor(1, 2);
  const Key f5 = Key::Extended(key::kF1.code + 4);
  s.Press(f5);
  Key k;
  Run([&] { k = PressAnyKey(s.ui()); });
  EXPECT_EQ(k, f5);
  EXPECT_EQ(s.Text(1, 1, 5), "oben ");
  // The whole row is deleted, not just blanked, so the text below closes the gap from row 3 to row
  // 2.
  EXPECT_EQ(s.Text(2, 1, 9), "darunter ");  // moved up into the prompt's row
  EXPECT_EQ(s.Row(3), Pad("", 80));
  EXPECT_EQ(s.Cursor().row, 2);
  EXPECT_EQ(s.Cursor().column, 1);
}

TEST_F(DialogsTest, PressAnyKeyShowsItsPromptWhileWaiting) {
  s.console().SetWindow(1, 1, 80, 10);
  // With no key queued the run stops inside the wait, so the terminal keeps the image it was shown
  // there, before the prompt's line is removed.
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
  // Window column 5, row 2 is screen column 11 + 5 - 1 = 15, row 3 + 2 - 1 = 4.
  con.MoveCursor(5, 2);
  ErrorLine(s.ui(), "Falsch");
  EXPECT_EQ(s.Text(4, 15, 6), "Falsch");
  EXPECT_EQ(s.Attr(4, 15), 79);
  EXPECT_EQ(s.Attr(4, 40), 79);  // the rest of the row
  EXPECT_EQ(s.Attr(4, 41), 7);   // not beyond the window
  EXPECT_EQ(s.Attr(4, 14), 7);   // nor before the cursor
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 3);
  // The red, 79 or 0x4F, is used for the line alone; the caller's attribute must be current again.
  EXPECT_EQ(con.TextAttribute(), 0x71);
}

}  // namespace
}  // namespace kiv
