// The log item: the general sections against golden texts, the field values
// in their log form, the date text and the whole item.

#include "exceptions/log_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace exceptions {
namespace {

TReportFields SampleFields() {
    TReportFields f;
    f.start_date = "Tue, 1 Dec 2026 10:00:00 +0800";
    f.name = "Game updater";
    f.version = "1.2.3.4";
    f.parameters = "\"-silent\"";
    f.date = "Wed, 9 Dec 2026 08:05:03 +0800";
    f.address = "00401A2C";
    f.module = "updater.exe";
    f.type = "EInOutError";
    f.message = "File not found.";
    f.form_class = "TMainForm";
    f.form_text = "Updater";
    f.control_class = "TButton";
    f.control_text = "Start";
    f.computer = "GAMEPC";
    f.user = "player";
    f.total_memory = "4096 Mb";
    f.free_memory = "1024 Mb";
    f.total_disk = "931.51 Gb";
    f.free_disk = "12.5 Gb";
    f.os_type = "Microsoft Windows XP";
    f.os_build = "2600";
    f.os_update = "Service Pack 3";
    f.language = "Chinese (PRC)";
    return f;
}

// The five sections of SampleFields with every field written.
const std::string kApplication =
    "Application:\r\n"
    "------------------------------------------------------\r\n"
    "  1.1 Start Date      : Tue, 1 Dec 2026 10:00:00 +0800\r\n"
    "  1.2 Name/Description: Game updater\r\n"
    "  1.3 Version Number  : 1.2.3.4\r\n"
    "  1.4 Parameters      : \"-silent\"\r\n";
const std::string kException =
    "Exception:\r\n"
    "---------------------------------------------\r\n"
    "  2.1 Date   : Wed, 9 Dec 2026 08:05:03 +0800\r\n"
    "  2.2 Address: 00401A2C\r\n"
    "  2.3 Module : updater.exe\r\n"
    "  2.4 Type   : EInOutError\r\n"
    "  2.5 Message: File not found.\r\n";
const std::string kActiveControls =
    "Active Controls:\r\n"
    "------------------------------\r\n"
    "  3.1 Form Class   : TMainForm\r\n"
    "  3.2 Form Text    : Updater\r\n"
    "  3.3 Control Class: TButton\r\n"
    "  3.4 Control Text : Start\r\n";
const std::string kComputer =
    "Computer:\r\n"
    "-----------------------------\r\n"
    "  4.1 Name        : GAMEPC\r\n"
    "  4.2 User        : player\r\n"
    "  4.3 Total Memory: 4096 Mb\r\n"
    "  4.4 Free Memory : 1024 Mb\r\n"
    "  4.5 Total Disk  : 931.51 Gb\r\n"
    "  4.6 Free Disk   : 12.5 Gb\r\n";
const std::string kOperatingSystem =
    "Operating System:\r\n"
    "------------------------------------\r\n"
    "  5.1 Type    : Microsoft Windows XP\r\n"
    "  5.2 Build # : 2600\r\n"
    "  5.3 Update  : Service Pack 3\r\n"
    "  5.4 Language: Chinese (PRC)\r\n";

TEST(LogItemTest, GeneralSectionsFollowTheMask) {
    const uint32_t kSection3 = 0xFu << 9;
    struct Case {
        const char* name;
        uint32_t mask;
        bool windowed;
        std::string expected;
    };
    const Case cases[] = {
        {"every field", 0xFFFFFFFFu, true,
         kApplication + "\r\n" + kException + "\r\n" + kActiveControls + "\r\n" + kComputer +
             "\r\n" + kOperatingSystem},
        {"section 3 masked", ~kSection3, true,
         kApplication + "\r\n" + kException + "\r\n" + kComputer + "\r\n" + kOperatingSystem},
        {"console program", 0xFFFFFFFFu, false,
         kApplication + "\r\n" + kException + "\r\n" + kComputer + "\r\n" + kOperatingSystem},
        {"nothing", 0, true, ""},
        // Without the longest label the column and the dash line shrink.
        {"1.1 and 1.4", 0x9, true,
         "Application:\r\n"
         "------------------------------------------------\r\n"
         "  1.1 Start Date: Tue, 1 Dec 2026 10:00:00 +0800\r\n"
         "  1.4 Parameters: \"-silent\"\r\n"},
        // A label longer than its line's value decides the dash line.
        {"1.2 and 5.4", (1u << 1) | (1u << 22), true,
         "Application:\r\n"
         "------------------------------------\r\n"
         "  1.2 Name/Description: Game updater\r\n"
         "\r\n"
         "Operating System:\r\n"
         "-----------------------------\r\n"
         "  5.4 Language: Chinese (PRC)\r\n"},
        {"only 3.2 of a console program", 1u << 10, false, ""},
    };
    for (const Case& c : cases) {
        TVivavaModuleOptions options("updater.exe", false);
        options.SetLogFieldMask(c.mask);
        TReportFields fields = SampleFields();
        fields.windowed = c.windowed;
        EXPECT_EQ(GeneralSections(options, fields), c.expected) << c.name;
    }
}

TEST(LogItemTest, OwnTextsAndUnsafeValuesStayOnTheirLines) {
    TVivavaModuleOptions options("updater.exe", false);
    options.SetLogFieldMask(1u << 14);
    options.SetTexts(35, "Rechner\r\n");
    options.SetTexts(37, "Benutzer");
    TReportFields fields = SampleFields();
    fields.user = "a\r\n\r\n\r\n\r\nCrashlore 4.5.4";
    EXPECT_EQ(GeneralSections(options, fields),
              "Rechner  :\r\n"
              "----------------------------------------\r\n"
              "  4.2 Benutzer: a        Crashlore 4.5.4\r\n");
}

TEST(LogItemTest, ItemBuilderNumbersAndStartsAgainAfterTaking) {
    TLogItem item;
    item.AddField("Loose", "x", true);
    item.AddSection("First");
    item.AddField("A", "1", false);
    item.AddField("Longer", "2", true);
    item.AddSection("Second");
    item.AddField("B", "3", false);
    EXPECT_EQ(item.TakeText(),
              "  0.1 Loose: x\r\n"
              "\r\n"
              "First:\r\n"
              "---------------\r\n"
              "  1.2 Longer: 2\r\n");
    item.AddSection("Again");
    item.AddField("C", "4", true);
    EXPECT_EQ(item.TakeText(), "Again:\r\n----------\r\n  1.1 C: 4\r\n");
    EXPECT_EQ(item.TakeText(), "");
}

TEST(LogItemTest, DateText) {
    struct Case {
        TLogTime time;
        const char* expected;
    };
    const Case cases[] = {
        {{2026, 12, 9, 3, 8, 5, 3, -480}, "Wed, 9 Dec 2026 08:05:03 +0800"},
        {{2027, 1, 15, 5, 23, 59, 59, 300}, "Fri, 15 Jan 2027 23:59:59 -0500"},
        {{2026, 3, 1, 0, 0, 0, 7, -330}, "Sun, 1 Mar 2026 00:00:07 +0530"},
        // Summer time: Central Europe (bias -60, one more hour in summer),
        // Newfoundland (210 in winter).
        {{2026, 7, 4, 6, 12, 30, 0, -120}, "Sat, 4 Jul 2026 12:30:00 +0200"},
        {{2026, 6, 1, 1, 9, 0, 0, 150}, "Mon, 1 Jun 2026 09:00:00 -0230"},
        {{2026, 1, 1, 4, 0, 0, 0, -345}, "Thu, 1 Jan 2026 00:00:00 +0545"},
        {{2026, 1, 1, 4, 0, 0, 0, 0}, "Thu, 1 Jan 2026 00:00:00 +0000"},
        {{2026, 13, 1, 7, 0, 0, 0, 0}, "???, 1 ??? 2026 00:00:00 +0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogDateText(c.time), c.expected);
    }
}

TEST(LogItemTest, MessageAndWindowTexts) {
    struct Case {
        std::string in;
        std::string expected;
    };
    const Case messages[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"", "."},
        {"line one\r\nline two", "line one  line two."},
        {"tab\there\x01.", "tab here ."},
        {"ends with a break\n", "ends with a break ."},
        {"\xb4\xed\xce\xf3", "\xb4\xed\xce\xf3."},
    };
    for (const Case& c : messages) {
        EXPECT_EQ(LogMessageText(c.in), c.expected) << c.in;
    }
    const std::string pair = "\xb4\xed";
    const Case windows[] = {
        {std::string(300, 'a'), std::string(256, 'a')},
        {std::string(254, 'a') + pair + "b", std::string(254, 'a') + pair},
        // The pair would end at byte 257: it is left out whole.
        {std::string(255, 'a') + pair, std::string(255, 'a')},
        {"Save\r\nfile\x1f", "Save  file "},
    };
    for (const Case& c : windows) {
        EXPECT_EQ(LogWindowText(c.in), c.expected) << c.in;
    }
}

TEST(LogItemTest, ParametersAreQuotedAndSecretsHidden) {
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"-silent", "C:\\Games\\x y"}, "\"-silent\" \"C:\\Games\\x y\""},
        {{"http://user:secret@example.com/m.txt"}, "\"http://***@example.com/m.txt\""},
        {{"--manifest=https://a%40b:p@w@host:8080/path?x=1"},
         "\"--manifest=https://***@host:8080/path?x=1\""},
        {{"http://u@host/p"}, "\"http://***@host/p\""},
        {{"ftp://a:b@one/x", "http://c:d@two"}, "\"ftp://***@one/x\" \"http://***@two\""},
        {{"http://host/m?token=abc&lang=zh&API_KEY=k1#frag"},
         "\"http://host/m?token=***&lang=zh&API_KEY=***#frag\""},
        {{"http://host/m?Password=x;pwd=y?auth=z&user=me"},
         "\"http://host/m?Password=***;pwd=***?auth=***&user=me\""},
        {{"http://host/a@b?q=1#token=x"}, "\"http://host/a@b?q=1#token=x\""},
        {{"mailto:a@b.com", "?name=pass"}, "\"mailto:a@b.com\" \"?name=pass\""},
        {{"line\r\nbreak"}, "\"line  break\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogParametersText(c.arguments), c.expected) << c.expected;
    }
}

TEST(LogItemTest, RequestTextCannotFrameItems) {
    struct Case {
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb\rc", "a\r\nb\r\nc"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\n\n\n\n\nb", "a\r\n\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"\r\n\r\n\r\nfirst", "\r\n\r\nfirst"},
        {"steps\r\n\r\n\r\n", "steps"},
        {"Crashlore 4.5.4\r\nx", " Crashlore 4.5.4\r\nx"},
        {"x\nCrashlore", "x\r\n Crashlore"},
        {"x Crashlore 4.5.4", "x Crashlore 4.5.4"},
        {"crashlore", "crashlore"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogRequestText(c.typed), c.expected) << c.typed;
        // Safe text stays as it is.
        EXPECT_EQ(LogRequestText(c.expected), c.expected) << c.typed;
    }
}

TEST(LogItemTest, WholeItemAndItsRequestPart) {
    const std::string general = "General:\r\n-\r\n  1.1 A: b\r\n";
    const std::string tables = "Call Stack Information:\r\n---";
    const std::string cpu = "Registers:\r\n---\r\n";
    const std::string base =
        "Crashlore 4.5.4\r\n\r\n" + general + "\r\n" + tables + "\r\n\r\n" + cpu;
    const std::string rule(40, '-');
    struct Case {
        uint8_t flags;
        const char* request_title;
        std::string request;
        std::string expected;
    };
    const Case cases[] = {
        {0, nullptr, "steps", base},
        {kReportSkipDuplicates, nullptr, "steps", base},
        {kReportAskSteps, nullptr, "", base},
        {kReportAskSteps, nullptr, "\r\n\n\r", base},
        {kReportAskSteps, nullptr, "steps", base + "\r\nRequest:\r\n" + rule + "\r\nsteps"},
        {kReportAskSteps | kReportSkipDuplicates, "Schritte", "a\n\n\n\nCrashlore",
         base + "\r\nSchritte:\r\n" + rule + "\r\na\r\n\r\n Crashlore"},
    };
    for (const Case& c : cases) {
        TVivavaModuleOptions options("updater.exe", false);
        options.SetReportFlags(c.flags);
        if (c.request_title != nullptr) {
            options.SetTexts(59, c.request_title);
        }
        EXPECT_EQ(LogItemText(options, general, tables, cpu, c.request), c.expected)
            << int{c.flags} << " " << c.request;
    }
}

TEST(LogItemTest, MemoryAndDiskTexts) {
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    struct Case {
        uint64_t bytes;
        const char* expected;
    };
    const Case memory[] = {
        {0, "0 Mb"},
        {kMiB / 2, "0 Mb"},
        {kMiB / 2 + 1, "1 Mb"},
        {kMiB * 3 / 2, "2 Mb"},
        {kMiB * 5 / 2, "2 Mb"},
        {kMiB * 5 / 2 + 1, "3 Mb"},
        {4 * kGiB, "4096 Mb"},
        {~uint64_t{0}, "17592186044416 Mb"},
    };
    for (const Case& c : memory) {
        EXPECT_EQ(MemoryText(c.bytes), c.expected) << c.bytes;
    }
    const Case disk[] = {
        {0, "0 Gb"},
        {kGiB, "1 Gb"},
        {kGiB * 3 / 2, "1.5 Gb"},
        {1181116006, "1.1 Gb"},  // 1.0999999996 GiB
        {1000204886016, "931.51 Gb"},
        {5368709, "0 Gb"},     // just below 0.005 GiB
        {5368710, "0.01 Gb"},  // just above
        {~uint64_t{0}, "17179869184 Gb"},
    };
    for (const Case& c : disk) {
        EXPECT_EQ(DiskText(c.bytes), c.expected) << c.bytes;
    }
}

}  // namespace
}  // namespace exceptions
