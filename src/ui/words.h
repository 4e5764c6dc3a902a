// The reasons the program gives for the failures a teacher can meet, in Japanese, for the
// window (its title, the screen's notes, the port prompt's screen, the message box of an
// error that ends the program on Windows). Standard error keeps the English line, for those
// who read it; the Japanese is found here from that English, so each reason is written once
// where it happens and translated in one table.
#pragma once

#include <string>
#include <string_view>

struct FailureWords {
  std::string_view English;   // a phrase of the reason as the program writes it (any case)
  std::string_view Japanese;  // what the window says instead
};

// The first row whose phrase the text holds, in the order of the table (the more particular
// phrases first); an empty Japanese when none does.
const FailureWords* FindFailureWords(std::string_view english);
// The Japanese words of a reason (with its subject, a file or a port, where the English
// names one before ": "), or "" when the table has no row for it.
std::string FatalInJapanese(std::string_view english);
// The same, or the reason as it is when the table has no row for it.
std::string FailureInJapanese(std::string_view english);

// Texts the window shows around the reasons.
constexpr const char* LogUnwritableText = "記録ファイルに書き込めません";
constexpr const char* MaySleepText = "PCがスリープするかもしれません";
constexpr const char* PortFailedText = "シリアルポートが使えません";

// Every row, for the tests and the font's check.
std::string_view AllFailureWords();
