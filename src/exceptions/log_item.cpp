#include "exceptions/log_item.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace exceptions {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr size_t kWindowTextLimit = 256;
constexpr size_t kRequestRuleLength = 40;

// Bytes below 32 as blanks.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32) {
            c = ' ';
        }
    }
    return line;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSecretName(std::string_view name) {
    static constexpr std::string_view kWords[] = {"password", "pass",   "pwd", "token",
                                                  "key",      "secret", "auth"};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return std::any_of(std::begin(kWords), std::end(kWords), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

// "scheme://user:password@host..." -> "scheme://***@host...", for every URL
// in the argument. The user information ends at the last "@" before the end
// of the authority ("/", "\", "?", "#", a blank or a quote).
std::string HideCredentials(std::string arg) {
    size_t from = 0;
    for (size_t p; (p = arg.find("://", from)) != std::string::npos;) {
        const size_t start = p + 3;
        size_t end = start;
        while (end < arg.size() &&
               std::string_view("/\\?# \"").find(arg[end]) == std::string::npos) {
            ++end;
        }
        const size_t at = std::string_view(arg).substr(start, end - start).rfind('@');
        if (at != std::string::npos) {
            arg.replace(start, at, "***");
            end = end - at + 3;
        }
        from = end;
    }
    return arg;
}

// The value of every query parameter named like a secret as "***". A query
// starts at "?"; its parameters are separated by "&", ";" or another "?",
// and it ends at "#" or a blank.
std::string HideSecretParameters(std::string_view arg) {
    const auto ends_parameter = [](char c) {
        return std::string_view("&;?# ").find(c) != std::string_view::npos;
    };
    std::string out;
    bool in_query = false;
    size_t i = 0;
    while (i < arg.size()) {
        const char c = arg[i];
        if (c == '?' || (in_query && (c == '&' || c == ';'))) {
            out += c;
            in_query = true;
            ++i;
            size_t stop = i;
            while (stop < arg.size() && !ends_parameter(arg[stop])) {
                ++stop;
            }
            const std::string_view parameter = arg.substr(i, stop - i);
            const size_t equals = parameter.find('=');
            if (equals != std::string_view::npos && IsSecretName(parameter.substr(0, equals))) {
                out += parameter.substr(0, equals + 1);
                out += "***";
            } else {
                out += parameter;
            }
            i = stop;
            continue;
        }
        if (c == '#' || c == ' ') {
            in_query = false;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string Decimal(uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace

void TLogItem::Clear() {
    sections_.clear();
}

void TLogItem::AddSection(std::string title) {
    TSection section;
    section.number = sections_.empty() ? 1 : sections_.back().number + 1;
    section.titled = true;
    section.title = std::move(title);
    sections_.push_back(std::move(section));
}

void TLogItem::AddField(std::string label, std::string value, bool write) {
    if (sections_.empty()) {
        sections_.emplace_back();
    }
    TSection& section = sections_.back();
    ++section.field_count;
    if (write) {
        std::string prefix = "  " + std::to_string(section.number) + "." +
                             std::to_string(section.field_count) + " " + label;
        section.fields.push_back({std::move(prefix), std::move(value)});
    }
}

std::string TLogItem::TakeText() {
    std::string text;
    bool first = true;
    for (const TSection& section : sections_) {
        if (section.fields.empty()) {
            continue;
        }
        size_t column = 0;
        for (const TField& field : section.fields) {
            column = std::max(column, field.prefix.size());
        }
        std::vector<std::string> lines;
        size_t longest = 0;
        for (const TField& field : section.fields) {
            std::string line = field.prefix;
            line.append(column - field.prefix.size(), ' ');
            line += ": ";
            line += field.value;
            longest = std::max(longest, line.size());
            lines.push_back(std::move(line));
        }
        if (!first) {
            text += kLineBreak;
        }
        first = false;
        if (section.titled) {
            text += section.title;
            text += ":";
            text += kLineBreak;
            text.append(longest, '-');
            text += kLineBreak;
        }
        for (const std::string& line : lines) {
            text += line;
            text += kLineBreak;
        }
    }
    Clear();
    return text;
}

std::string LogDateText(const TLogTime& time) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day =
        time.day_of_week >= 0 && time.day_of_week < 7 ? kDays[time.day_of_week] : "???";
    const char* month = time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "???";
    // The offset is the negated bias; widen before negating so that no value
    // overflows.
    const long long offset = -static_cast<long long>(time.bias_minutes);
    const unsigned long long size = static_cast<unsigned long long>(offset < 0 ? -offset : offset);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s, %d %s %d %02d:%02d:%02d %c%02llu%02llu", day,
                  time.day, month, time.year, time.hour, time.minute, time.second,
                  offset < 0 ? '-' : '+', size / 60, size % 60);
    return buffer;
}

std::string LogMessageText(std::string_view message) {
    std::string text(message);
    if (text.empty() || text.back() != '.') {
        text += '.';
    }
    return OneLine(text);
}

std::string LogWindowText(std::string_view text) {
    size_t length = 0;
    while (length < text.size()) {
        const size_t step = base::IsGbkPair(text, length) ? 2 : 1;
        if (length + step > kWindowTextLimit) {
            break;
        }
        length += step;
    }
    return OneLine(text.substr(0, length));
}

std::string LogParametersText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) {
            text += ' ';
        }
        text += '"';
        text += HideSecretParameters(HideCredentials(OneLine(argument)));
        text += '"';
    }
    return text;
}

std::string LogRequestText(std::string_view typed) {
    constexpr std::string_view kWord = kLogHeaderWord;
    std::string text;
    bool line_start = true;
    size_t i = 0;
    while (i < typed.size()) {
        if (typed[i] == '\r' || typed[i] == '\n') {
            int breaks = 0;
            while (i < typed.size() && (typed[i] == '\r' || typed[i] == '\n')) {
                const bool pair = typed[i] == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n';
                i += pair ? 2 : 1;
                ++breaks;
            }
            if (i == typed.size()) {
                break;
            }
            for (int n = std::min(breaks, 2); n > 0; --n) {
                text += kLineBreak;
            }
            line_start = true;
            continue;
        }
        if (line_start && typed.substr(i).starts_with(kWord)) {
            text += ' ';
        }
        line_start = false;
        text += typed[i];
        ++i;
    }
    return text;
}

std::string GeneralSections(const TVivavaModuleOptions& options, const TReportFields& fields) {
    struct TSectionSpec {
        int title;
        bool needs_window;
        std::vector<const std::string*> values;
    };
    const TSectionSpec sections[] = {
        {19, false, {&fields.start_date, &fields.name, &fields.version, &fields.parameters}},
        {24, false, {&fields.date, &fields.address, &fields.module, &fields.type, &fields.message}},
        {30,
         true,
         {&fields.form_class, &fields.form_text, &fields.control_class, &fields.control_text}},
        {35,
         false,
         {&fields.computer, &fields.user, &fields.total_memory, &fields.free_memory,
          &fields.total_disk, &fields.free_disk}},
        {42, false, {&fields.os_type, &fields.os_build, &fields.os_update, &fields.language}},
    };
    const uint32_t mask = options.LogFieldMask();
    TLogItem item;
    int bit = 0;
    for (const TSectionSpec& section : sections) {
        item.AddSection(OneLine(options.Texts(section.title)));
        int label = section.title + 1;
        for (const std::string* value : section.values) {
            const bool write = (mask >> bit & 1) != 0 && (fields.windowed || !section.needs_window);
            item.AddField(OneLine(options.Texts(label)), OneLine(*value), write);
            ++label;
            ++bit;
        }
    }
    return item.TakeText();
}

std::string LogItemText(const TVivavaModuleOptions& options, std::string_view general,
                        std::string_view tables, std::string_view cpu, std::string_view request) {
    std::string text = kLogHeader;
    text += kLineBreak;
    text += kLineBreak;
    text += general;
    text += kLineBreak;
    text += tables;
    text += kLineBreak;
    text += kLineBreak;
    text += cpu;
    const std::string steps = LogRequestText(request);
    if (!steps.empty() && (options.ReportFlags() & kReportAskSteps) != 0) {
        text += kLineBreak;
        text += OneLine(options.Texts(59));
        text += ":";
        text += kLineBreak;
        text.append(kRequestRuleLength, '-');
        text += kLineBreak;
        text += steps;
    }
    return text;
}

std::string MemoryText(uint64_t bytes) {
    constexpr uint64_t kHalf = uint64_t{1} << 19;
    uint64_t mib = bytes >> 20;
    const uint64_t rest = bytes & ((uint64_t{1} << 20) - 1);
    if (rest > kHalf || (rest == kHalf && (mib & 1) != 0)) {
        ++mib;
    }
    return Decimal(mib) + " Mb";
}

std::string DiskText(uint64_t bytes) {
    // Hundredths of a GiB, rounded half up, in integers: the whole GiB times
    // 100 plus the rest's share (the rest times 100 stays below 2^37).
    const uint64_t rest = bytes & ((uint64_t{1} << 30) - 1);
    const uint64_t hundredths = (bytes >> 30) * 100 + ((rest * 100 + (uint64_t{1} << 29)) >> 30);
    std::string text = Decimal(hundredths / 100);
    const uint64_t fraction = hundredths % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text + " Gb";
}

}  // namespace exceptions
