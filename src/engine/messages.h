// messages.h: the texts the library prints to standard output, and how it prints them.
//
// The Chinese messages are GBK bytes, like every other text of the dictionary.
#pragma once

namespace veltra {

// 结构不完整导致错位: a text unit does not begin with its NO. line.
inline constexpr char kMsgBrokenUnit[] =
    "\xbd\xe1\xb9\xb9\xb2\xbb\xcd\xea\xd5\xfb\xb5\xbc\xd6\xc2\xb4\xed\xce\xbb";
// 结构长度超过255: a record would be longer than 255 bytes.
inline constexpr char kMsgRecordTooLong[] =
    "\xbd\xe1\xb9\xb9\xb3\xa4\xb6\xc8\xb3\xac\xb9\xfd"
    "255";
// 索引空间重叠: two runs of an index overlap.
inline constexpr char kMsgIndexOverlap[] = "\xcb\xf7\xd2\xfd\xbf\xd5\xbc\xe4\xd6\xd8\xb5\xfe";
// 单个字总数超过65535: one key of an index holds more than 65535 postings.
inline constexpr char kMsgTooManyPostings[] =
    "\xb5\xa5\xb8\xf6\xd7\xd6\xd7\xdc\xca\xfd\xb3\xac\xb9\xfd"
    "65535";
// 折半查找失败: a name is not in the sememe or role table.
inline constexpr char kMsgNameNotFound[] = "\xd5\xdb\xb0\xeb\xb2\xe9\xd5\xd2\xca\xa7\xb0\xdc";

// Prints "\n" and text, and flushes, so the host sees it even if the process ends next.
void PrintMessage(const char* text);
// Prints "\nCan't open <name>.".
void PrintCantOpen(const char* name);
// Prints "\nCan't close file.".
void PrintCantClose();

// Ends the process with status 1, after one of the messages above.
[[noreturn]] void EndProcess();
// Prints "\n" and text and ends the process with status 1.
[[noreturn]] void FatalMessage(const char* text);

// Prints "\n<file>: <rule>." for a data file that breaks its format.
void ReportBadFile(const char* file, const char* rule);

}  // namespace veltra
