#pragma once

// The text of one error report as the error log keeps it (the "log item"):
// a header line, five numbered general sections, the call-stack and modules
// tables, the CPU text and the reproduction steps the user typed. The same
// text is shown in the report dialog and mailed. Texts are 8-bit bytes
// (GBK); lines end with CR LF.
//
// An item must stay one item when the log file is read back (log_file.h):
// it may hold no run of four CR LF and no line that starts another item. The
// field values and the typed steps are made safe for that here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions/options.h"

namespace exceptions {

// The first line of every item.
inline constexpr char kLogHeader[] = "Crashlore 4.5.4";
// The word that begins kLogHeader.
inline constexpr char kLogHeaderWord[] = "Crashlore";

// Builds numbered sections. A section is written as its title and ":", a line
// of "-", and one line per written field:
//
//   "  " section "." field " " label, blanks, ": " value
//
// The blanks put every ": " of a section in one column, after its longest
// label; the "-" line is exactly as long as the section's longest field line.
// Fields are numbered in the order they are added, written or not, so the
// numbers stay the same whichever fields a mask leaves out; a section without
// any written field is left out with its title and "-" line. Sections are
// separated by one empty line. Fields added before the first section belong
// to a section numbered 0 that has no title and no "-" line.
class TLogItem {
  public:
    // Forgets every section; the numbering starts again at 1.
    void Clear();
    // Starts the next section.
    void AddSection(std::string title);
    // Counts the next field of the current section and keeps it when `write`
    // is true.
    void AddField(std::string label, std::string value, bool write);
    // The text: the lines joined with CR LF, with a CR LF after the last line
    // too (an empty text when no field was written). The item is cleared.
    std::string TakeText();

  private:
    struct TField {
        std::string prefix;  // "  1.2 " + label
        std::string value;
    };
    struct TSection {
        int number = 0;
        bool titled = false;
        std::string title;
        int field_count = 0;
        std::vector<TField> fields;
    };
    std::vector<TSection> sections_;
};

// A local time with its time zone. bias_minutes is in the Windows sense
// (UTC = local + bias) and is the bias in force at that moment, daylight
// saving included.
struct TLogTime {
    int year = 0;
    int month = 1;        // 1..12
    int day = 1;          // 1..31
    int day_of_week = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int bias_minutes = 0;
};

// "Wed, 9 Dec 2026 08:05:03 +0800": day name, the day without a leading zero,
// month name, year, hours, minutes and seconds with two digits each, and the
// offset from UTC (the negated bias) as a sign and two digits each of hours
// and minutes, so that a zone 5 h 30 min east of UTC shows "+0530". A day of
// the week or month out of range shows "???".
std::string LogDateText(const TLogTime& time);

// Field values in their log form. Every function here returns one line: no
// byte below 32 is left in it.

// The exception message: "." appended when it does not end with one, then
// every byte below 32 (line breaks too) as a blank.
std::string LogMessageText(std::string_view message);

// A window caption or control text: bytes below 32 as blanks, at most 256
// bytes, never ending in the first half of a double-byte character.
std::string LogWindowText(std::string_view text);

// The command line's arguments, each in double quotes, one blank between, and
// bytes below 32 as blanks. Secrets that a URL in an argument may carry are
// hidden: the user information before "@" in "scheme://user:password@host"
// becomes "***" (scheme and host stay), and the value of every query
// parameter whose name contains password, pass, pwd, token, key, secret or
// auth (any case) becomes "***".
std::string LogParametersText(const std::vector<std::string>& arguments);

// The reproduction steps the user typed, made safe inside an item: every line
// break (CR LF, a lone LF or a lone CR) becomes CR LF, a run of three or more
// line breaks becomes exactly two, line breaks at the very end are dropped,
// and a line that begins with kLogHeaderWord gets one blank in front. So the
// typed text can neither end the item nor start a forged one. Applying it
// twice changes nothing more.
std::string LogRequestText(std::string_view typed);

// Every field value of a report's general sections, as 8-bit texts, already
// in log form where the functions above apply (the date fields through
// LogDateText, 2.5 through LogMessageText, 3.2 and 3.4 through LogWindowText,
// 1.4 through LogParametersText, 4.3 to 4.6 through MemoryText and DiskText).
struct TReportFields {
    std::string start_date, name, version, parameters;                             // 1.1-1.4
    std::string date, address, module, type, message;                              // 2.1-2.5
    std::string form_class, form_text, control_class, control_text;                // 3.1-3.4
    std::string computer, user, total_memory, free_memory, total_disk, free_disk;  // 4.1-4.6
    std::string os_type, os_build, os_update, language;                            // 5.1-5.4
    // False for console programs: section 3 is never written.
    bool windowed = true;
};

// The five general sections: titles and labels from options.Texts(19..46),
// each field written when its bit of LogFieldMask is set (bit 0 = 1.1, on in
// order to bit 22 = 5.4). Bytes below 32 in any value, title or label are
// written as blanks, so every field stays on its line.
std::string GeneralSections(const TVivavaModuleOptions& options, const TReportFields& fields);

// The whole item: kLogHeader, an empty line, `general` (GeneralSections),
// CR LF and `tables` (the call-stack and modules text, which ends without a
// line break), CR LF, an empty line and `cpu` (the CPU text). When
// ReportFlags has kReportAskSteps and LogRequestText(request) is not empty
// (typed line breaks alone are nothing): CR LF, text 59, ":", CR LF, a line
// of 40 "-", CR LF and that text.
std::string LogItemText(const TVivavaModuleOptions& options, std::string_view general,
                        std::string_view tables, std::string_view cpu, std::string_view request);

// Memory: MiB rounded to the nearest integer (exact halves to even) and
// " Mb".
std::string MemoryText(uint64_t bytes);
// Disk: GiB with at most two decimals (rounded half up, trailing zeros and a
// lone "." dropped, "." as the decimal point) and " Gb": "0 Gb", "1.5 Gb",
// "931.51 Gb".
std::string DiskText(uint64_t bytes);

}  // namespace exceptions
