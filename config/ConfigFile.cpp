/*
 * Converts a unit's parameter values to and from the JSON configuration document, and moves that
 * document to and from disk. FormatConfigFile writes every table row through ValueToJson.
 * ParseConfigFile checks the document from the top down: JSON syntax, duplicate keys, format,
 * version, top-level keys, address, time, each row, then the readable header copies. It stops at
 * the first problem, with an error naming it. ReadConfigFile reads a bounded amount of a regular
 * file before parsing it. WriteFileAtomically puts text under a name through a temporary file, and
 * DifferingRows compares two value sets to pick the rows a restore sends.
 */
#include "config/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "config/FieldCodecs.h"
#include "config/FieldTable.h"
#include "net/Socket.h"

namespace config {

namespace {

using Json = nlohmann::ordered_json;

// The single key of the object form, used for values that are not valid UTF-8.
constexpr const char* kHexKey = "hex";
// Every top-level key the document may hold; ParseConfigFile refuses any other key and requires
// each of these.
const char* const kTopKeys[] = {"format", "version", "address", "serialNumber", "firmwareVersion", "saved", "values"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Example: the bytes 'a' and 0xE4 are not valid UTF-8, so they become {"hex": "61e4"}, each byte
// written as its high nibble then its low nibble in lowercase.
Json ValueToJson(const std::optional<std::string>& value) {
    if (!value) return nullptr;
    if (codec::IsValidUtf8(*value)) return *value;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(value->size() * 2);
    for (unsigned char c : *value) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return Json{{kHexKey, hex}};
}

// Reading accepts both letter cases, though ValueToJson writes only lowercase.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a value; an error text when the JSON is no value of the format.
std::optional<std::string> ValueFromJson(const Json& json, std::optional<std::string>* value) {
    // Returns nothing on success and fills *value. On an error text, *value is left as it was.
    if (json.is_null()) {
        value->reset();
        return std::nullopt;
    }
    if (json.is_string()) {
        *value = json.get<std::string>();
        return std::nullopt;
    }
    if (json.is_object() && json.size() == 1 && json.contains(kHexKey) && json[kHexKey].is_string()) {
        const std::string& hex = json[kHexKey].get_ref<const std::string&>();
        // An odd length such as "e4f" would leave a lone digit with no partner.
        if (hex.size() % 2 != 0) return "the hex text must have two digits per byte";
        std::string bytes;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return "the hex text holds a character that is no hexadecimal digit";
            // Example: "e4" gives 14 * 16 + 4 = 228, the byte 0xE4.
            bytes += static_cast<char>(hi * 16 + lo);
        }
        *value = std::move(bytes);
        return std::nullopt;
    }
    return "a value must be a text, {\"hex\": \"…\"} or null";
}

// The header copy is the row's value turned into UTF-8 text by the codec, or nothing for an
// unknown row. Writer and reader both use it, so the check in ParseConfigFile compares like with
// like.
std::optional<std::string> HeaderText(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return codec::UnitTextAsUtf8(*value);
}

Json HeaderJson(const std::optional<std::string>& value) {
    std::optional<std::string> text = HeaderText(value);
    return text ? Json(*text) : Json(nullptr);
}

// Empty text is not digits, so an empty field never passes.
bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYY-MM-DDTHH:MM:SSZ" with a date and time that exist.
bool IsUtcTimestamp(const std::string& text) {
    // A fixed layout of 20 characters, with the separators at offsets 4, 7, 10, 13, 16 and 19.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    const std::string_view t = text;
    // The year at offset 0 takes four digits and every other field two. This check keeps the stoi
    // calls below from throwing.
    for (size_t at : {0u, 5u, 8u, 11u, 14u, 17u})
        if (!IsDigits(t.substr(at, at == 0 ? 4 : 2))) return false;
    const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    const int hour = std::stoi(text.substr(11, 2)), minute = std::stoi(text.substr(14, 2));
    const int second = std::stoi(text.substr(17, 2));
    // A second of 60 is let through for a leap second. The year has no bound beyond its four
    // digits.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60;
}

// Whether a value can be in a file: what the field table lets go to the unit, and for the rows the
// unit only reports, a text that fits one reply line.
std::optional<std::string> CheckRow(const FieldInfo& field, const std::string& value) {
    // A read-only row is never sent to a unit, so it only has to fit in one reply line. Writable
    // rows get the same checks as values typed for the unit.
    if (!field.writable) {
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return std::string(field.key) + " cannot contain line breaks or NUL characters.";
        return std::nullopt;
    }
    return CheckValue(field, value);
}

// Sets only the error, so ok() is false.
ConfigFileParse Fail(std::string error) {
    ConfigFileParse result;
    result.error = std::move(error);
    return result;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// The slot in values of the row with this wire key, found through the field table.
const std::optional<std::string>& ConfigFile::value(const char* key) const {
    return values[static_cast<size_t>(ParamIndex(Field(key).at))];
}

// gmtime_r is the reentrant form, so concurrent callers do not share a static buffer. 32 bytes
// hold the 20 characters and the NUL.
std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// ordered_json keeps insertion order, so the header keys come out in the order set here and the
// rows in table order. dump(2) indents by two spaces.
std::string FormatConfigFile(const ConfigFile& file) {
    Json doc;
    doc["format"] = kConfigFileFormat;
    doc["version"] = kConfigFileVersion;
    doc["address"] = net::FormatAddress(file.address);
    doc["serialNumber"] = HeaderJson(file.value("SERIALN"));
    doc["firmwareVersion"] = HeaderJson(file.value("FWVERSION"));
    doc["saved"] = file.saved;
    Json values = Json::object();
    // Every table row is written, nulls included, so the output meets the reader's rule that every
    // key be present.
    for (const FieldInfo& field : Fields()) values[field.key] = ValueToJson(file.values[static_cast<size_t>(ParamIndex(field.at))]);
    doc["values"] = std::move(values);
    return doc.dump(2) + "\n";
}

ConfigFileParse ParseConfigFile(const std::string& text) {
    // nlohmann keeps the last of two equal keys; a file that names a row twice is refused instead,
    // since either value could be the one its author meant.
    std::vector<std::set<std::string>> seen;
    std::string duplicate;
    // Keeps a stack with one set of seen keys per open object, so a key repeated in a different
    // object does not count. Only the first duplicate is kept for the message. Returning true
    // keeps every parsed value.
    const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            seen.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            seen.pop_back();
        } else if (event == Json::parse_event_t::key && !seen.empty()) {
            if (!seen.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                duplicate = parsed.get<std::string>();
        }
        return true;
    };
    Json doc;
    try {
        doc = Json::parse(text, watch);
    } catch (const Json::exception& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: …"
        if (const size_t end = what.find("] "); what.starts_with("[json.") && end != std::string::npos)
            what.erase(0, end + 2);
        return Fail("not valid JSON: " + what);
    }
    // Checked before any content, because the parsed document holds only one of the two values.
    if (!duplicate.empty()) return Fail(Quoted(duplicate) + " appears twice.");
    if (!doc.is_object()) return Fail("not a Vantor configuration file: the document is no JSON object.");
    if (!doc.contains("format") || !doc["format"].is_string() || doc["format"] != kConfigFileFormat)
        return Fail(std::string("not a Vantor configuration file: \"format\" must be \"") + kConfigFileFormat + "\".");
    if (!doc.contains("version") || !doc["version"].is_number_integer())
        return Fail("\"version\" must be a whole number.");
    // Only an integer reaches here, since a number such as 1.0 already failed is_number_integer.
    if (doc["version"].get<int64_t>() != kConfigFileVersion)
        return Fail("\"version\" is " + doc["version"].dump() + "; this program reads version " +
                    std::to_string(kConfigFileVersion) + ".");
    // Unknown keys are reported before missing ones, so a misspelt key is named itself rather than
    // the key it was meant to be.
    for (const auto& [key, unused] : doc.items()) {
        bool known = false;
        for (const char* k : kTopKeys) known = known || key == k;
        if (!known) return Fail("unknown key " + Quoted(key) + ".");
    }
    for (const char* key : kTopKeys)
        if (!doc.contains(key)) return Fail(Quoted(key) + " is missing.");

    ConfigFile file;
    // Parsing the address and formatting it back must give the same text, so only the form
    // FormatAddress writes is accepted.
    if (!doc["address"].is_string() || !net::ParseAddress(doc["address"].get<std::string>(), &file.address) ||
        net::FormatAddress(file.address) != doc["address"].get<std::string>())
        return Fail("\"address\" must be a dotted IPv4 address such as \"192.168.1.20\".");
    if (!doc["saved"].is_string() || !IsUtcTimestamp(doc["saved"].get<std::string>()))
        return Fail("\"saved\" must be a UTC time such as \"2025-03-01T21:07:33Z\".");
    file.saved = doc["saved"].get<std::string>();

    const Json& values = doc["values"];
    if (!values.is_object()) return Fail("\"values\" must be an object of the unit's parameters.");
    // Every key in values is matched against the table first, so a misspelt row name is reported
    // as unknown.
    for (const auto& [key, unused] : values.items())
        if (FindField(key) == nullptr) return Fail("unknown key " + Quoted(key) + " in \"values\".");
    for (const FieldInfo& field : Fields()) {
        if (!values.contains(field.key)) return Fail(Quoted(field.key) + " is missing from \"values\".");
        // ValueFromJson fills the slot in place. A null leaves the slot empty, and the row checks
        // are then skipped.
        std::optional<std::string>& value = file.values[static_cast<size_t>(ParamIndex(field.at))];
        if (std::optional<std::string> error = ValueFromJson(values[field.key], &value))
            return Fail(Quoted(field.key) + ": " + *error + ".");
        if (!value) continue;
        if (std::optional<std::string> error = CheckRow(field, *value)) return Fail(Quoted(field.key) + ": " + *error);
    }
    // The readable copies must say what the rows say, so that nobody reads one serial number and
    // restores another.
    const std::pair<const char*, const char*> headers[] = {{"serialNumber", "SERIALN"}, {"firmwareVersion", "FWVERSION"}};
    // Each header must be null or text, and equal to what HeaderText makes of its row. A null row
    // therefore requires a null header.
    for (auto [header, key] : headers) {
        const Json& json = doc[header];
        if (!json.is_null() && !json.is_string()) return Fail(Quoted(header) + " must be a text or null.");
        const std::optional<std::string> stated = json.is_null() ? std::nullopt : std::optional(json.get<std::string>());
        if (stated != HeaderText(file.value(key)))
            return Fail(Quoted(header) + " does not match " + Quoted(key) + " in \"values\".");
    }
    ConfigFileParse result;
    result.file = std::move(file);
    return result;
}

// O_CLOEXEC keeps the descriptor out of child processes. fstat then refuses anything that is not a
// regular file, such as a directory or a FIFO, before any read.
ConfigFileParse ReadConfigFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot read " + path + ": " + ErrnoText(errno));
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(path + " is not a file.");
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again rather than counted as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Fail("cannot read " + path + ": " + ErrnoText(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // The limit is checked after each chunk, so at most kMaxConfigFileBytes plus one buffer is
        // held before the file is refused.
        if (text.size() > kMaxConfigFileBytes) {
            ::close(fd);
            return Fail(path + " is too large to be a configuration file.");
        }
    }
    ::close(fd);
    ConfigFileParse result = ParseConfigFile(text);
    // Parse errors get the path in front, e.g. "backup.json: "version" must be a whole number."
    if (!result.ok()) result.error = path + ": " + result.error;
    return result;
}

// The temporary file is made in the target's folder, so the rename or link stays on one file
// system. mkstemp creates it readable and writable by its owner only. Example: "out/a.json" gives
// "out/.vantor-XXXXXX", and "a.json" gives "./.vantor-XXXXXX".
FileWrite WriteFileAtomically(const std::string& path, const std::string& text, bool overwrite, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string("./") : folder) + ".vantor-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot write in " + folder + ": " + ErrnoText(errno);
        return FileWrite::Failed;
    }
    // Removes the temporary file on each later failure of the write, flush or rename, so no
    // .vantor- file is left behind.
    const auto fail = [&](const std::string& what, int code) {
        ::unlink(temp.c_str());
        *error = what + ": " + ErrnoText(code);
        return FileWrite::Failed;
    };
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return fail("cannot write " + path, code);
        }
        done += static_cast<size_t>(n);
    }
    // The data is flushed before any name can point at it.
    if (::fsync(fd) != 0 || ::close(fd) != 0) return fail("cannot write " + path, errno);
    if (overwrite) {
        // rename replaces an existing file at the path in one step.
        if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot write " + path, errno);
        return FileWrite::Written;
    }
    // A link never replaces an existing file, and the file appears whole or not at all.
    if (::link(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        if (code == EEXIST) {
            *error = path + " exists";
            return FileWrite::Exists;
        }
        // These codes are taken to mean the file system has no hard links. Any other error ends
        // the write.
        if (code != EPERM && code != EOPNOTSUPP && code != EXDEV) {
            *error = "cannot write " + path + ": " + ErrnoText(code);
            return FileWrite::Failed;
        }
        // A file system without links: create the file only if it is not there, then fill it.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            const int openError = errno;
            *error = openError == EEXIST ? path + " exists" : "cannot write " + path + ": " + ErrnoText(openError);
            return openError == EEXIST ? FileWrite::Exists : FileWrite::Failed;
        }
        bool ok = true;
        // A write that returns zero counts as a failure and ends the loop instead of spinning.
        for (size_t at = 0; ok && at < text.size();) {
            const ssize_t n = ::write(out, text.data() + at, text.size() - at);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) at += static_cast<size_t>(n);
        }
        // fsync and close run even after a failed write, and either failing also clears ok.
        ok = ::fsync(out) == 0 && ok;
        ok = ::close(out) == 0 && ok;
        if (!ok) {
            ::unlink(path.c_str());
            *error = "cannot write " + path;
            return FileWrite::Failed;
        }
        return FileWrite::Written;
    }
    ::unlink(temp.c_str());
    return FileWrite::Written;
}

// Example: a writable row holding "6" in from and "11" in to is listed unless SameValue judges the
// two equal. A row that is null in to, or read-only, is never listed.
std::vector<ParamAddress> DifferingRows(const ParamValues& from, const ParamValues& to) {
    std::vector<ParamAddress> rows;
    for (const FieldInfo& field : Fields()) {
        const size_t i = static_cast<size_t>(ParamIndex(field.at));
        if (field.writable && to[i] && !SameValue(field, from[i], to[i])) rows.push_back(field.at);
    }
    return rows;
}

}  // namespace config
