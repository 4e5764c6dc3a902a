#include "ui/words.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// The reasons of the serial drivers (termios, Win32), the log and picture files (the
// system's own words for an errno, then the program's), a recording opened, the PC kept
// awake, the command line, the font and the window.
constexpr FailureWords Table[] = {
    // The serial port.
    {"no such device (is the adapter", "ポートがありません（USB の変換ケーブルが差してあるか確かめて下さい）"},
    {"no such device name", "その名前のポートはありません"},
    {"no such device", "ポートがありません"},
    {"no such port", "そのポートはありません"},
    {"busy (another program", "ほかのプログラムが使っています（そのプログラムを終わらせて下さい）"},
    {"dialout group", "使う許可がありません（ユーザーを dialout グループに入れて下さい）"},
    {"no hardware behind it", "ポートの先に機械がありません"},
    {"not a serial port", "シリアルポートではありません"},
    {"clear-to-send stayed down", "「もみろ」が答えません（電源とケーブルを確かめて下さい）"},
    {"could not be sent within a second", "「もみろ」に送れません（電源とケーブルを確かめて下さい）"},
    {"the device is gone", "ポートがなくなりました（ケーブルが抜けていませんか）"},
    // The PC kept awake (before the files: its reasons carry the system's words).
    {"no system bus", "システムに頼めません（システムバスがありません）"},
    {"systemd-logind", "システムに頼めません（systemd-logind が答えません）"},
    {"setthreadexecutionstate", "システムに頼めません"},
    // Files: the log, the pictures, a recording opened.
    {"no space left", "ディスクがいっぱいです"},
    {"disk quota", "ディスクの割り当てがいっぱいです"},
    {"read-only file system", "書き込めないディスクです"},
    {"permission denied", "許可がありません"},
    {"access is denied", "許可がありません"},
    {"a symbolic link to a folder that does not exist", "リンクの先のフォルダーがありません"},
    {"a symbolic link to nothing", "リンクの先がありません"},
    {"a symbolic link", "リンクです（ファイルではありません）"},
    {"no such file", "ファイルがありません"},
    {"a fifo, not a file", "ファイルではありません（FIFO です）"},
    {"a device, not a file", "ファイルではありません（装置です）"},
    {"a folder, not a file", "ファイルではありません（フォルダーです）"},
    {"no regular file", "普通のファイルではありません"},
    {"not a recording", "記録のファイルではありません（1 行目が 日時,経過(秒),温度(℃),気圧(hPa) ではありません）"},
    {"the file is empty", "ファイルが空です"},
    {"no samples", "記録がありません"},
    {"larger than 64 mib", "大きすぎます（64 MiB まで）"},
    {"cannot read it", "読めません"},
    {"input/output error", "読み書きができません（ディスクを確かめて下さい）"},
    {"no readable file", "読めるファイルがありません"},
    {"no free name", "空いている名前がありません"},
    {"could not be encoded", "画像を作れません"},
    // The command line.
    {"unknown option", "知らないオプションです（momiro --help を見て下さい）"},
    {"unknown scenario", "知らない場面です（room, cooling, storm のどれかです）"},
    {"needs a value", "オプションに値がありません（momiro --help を見て下さい）"},
    {"needs a folder", "--log-dir にフォルダーがありません"},
    {"one recording to open", "開ける記録は一つだけです"},
    {"--com takes", "--com は N=PATH（N は 1 から 4）です"},
    {"gives com", "--com で同じポートが二回あります"},
    {"exclude each other", "--demo と --com は一緒に使えません"},
    {"--scale takes", "--scale は 1 から 8 です"},
    // The font and the window.
    {"font", "文字の形（フォント）がありません（momiro をすべて展開するか、unifont を入れて下さい）"},
    {"cannot open a window", "ウィンドウを開けません"},
};

bool HoldsIgnoringCase(std::string_view text, std::string_view phrase) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(text.begin(), text.end(), phrase.begin(), phrase.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

const FailureWords* FindFailureWords(std::string_view english) {
  for (const FailureWords& row : Table)
    if (HoldsIgnoringCase(english, row.English)) return &row;
  return nullptr;
}

std::string FailureInJapanese(std::string_view english) {
  const std::string words = FatalInJapanese(english);
  return words.empty() ? std::string(english) : words;
}

std::string FatalInJapanese(std::string_view english) {
  const FailureWords* row = FindFailureWords(english);
  if (!row) return {};
  // "kiroku/x.csv: no such file": the subject stays, in front of the words.
  const size_t colon = english.find(": ");
  const bool subject = colon != std::string_view::npos && !HoldsIgnoringCase(english.substr(0, colon), row->English);
  return (subject ? std::string(english.substr(0, colon)) + ": " : std::string()) + std::string(row->Japanese);
}

std::string_view AllFailureWords() {
  static const std::string all = [] {
    std::string text = std::string(LogUnwritableText) + MaySleepText + PortFailedText;
    for (const FailureWords& row : Table) text += row.Japanese;
    return text;
  }();
  return all;
}
