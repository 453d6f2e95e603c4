#pragma once
// The settings file: a plain INI file of "[section]" headers and "key=value"
// lines. Sections and keys match case-insensitively after trimming, in the
// way the old Windows profile functions did, so that files written by the
// Windows terminal keep working. The whole file is held in memory and
// written back through a temporary file and a rename; a Batch defers that
// write until a bulk change is complete. A file that is there but cannot
// be read as settings (a folder in its place, UTF-16 or other binary, a
// line beyond MaxLineLength, more than MaxFileSize) gives no settings and
// is never written over: ReadError() says why.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    //! The longest line read, in bytes; the settings' longest values (a
    //! window's columns, a sheet's name) are a few hundred.
    static constexpr std::size_t MaxLineLength = 64 * 1024;
    //! The largest file read.
    static constexpr std::size_t MaxFileSize = 16 * 1024 * 1024;

    //! Loads the file; a missing file is an empty one.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    //! Reads the file again, dropping changes not yet written.
    void Reload();
    //! Why the file that is there could not be read, in the user's
    //! language; empty when it was read or is missing.
    const std::string& ReadError() const { return readError_; }

    //! The value with surrounding quotes (' or ") removed; `def` when absent.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    //! The value read as an integer (sign, decimal digits, or "$"/"0x" and
    //! hex digits); `def` when absent or not such a number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    //! The integer value != 0; `def` when absent or not a number.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    //! Sets a value (adding the section and key when missing). Refused (false)
    //! when a name or the value would break the line structure of the file.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    //! Written as "1" or "0".
    bool WriteBool(std::string_view section, std::string_view key, bool value);

    //! Section names in file order.
    std::vector<std::string> ReadSections() const;
    //! Key names of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    //! Removes a section with all its keys.
    void EraseSection(std::string_view section);
    //! Removes one key.
    void DeleteKey(std::string_view section, std::string_view key);
    //! True when the section holds at least one key (an empty header does not count).
    bool SectionExists(std::string_view section) const;
    //! True when the section holds the key, whatever its value.
    bool ValueExists(std::string_view section, std::string_view key) const;

    //! Writes the file now when it has unwritten changes; false when that
    //! failed, and always while the file could not be read.
    bool UpdateFile();

    //! While a Batch lives, changes are only collected; the outermost Batch
    //! writes the file once when it ends.
    class Batch {
    public:
        explicit Batch(TIniFile& ini) : ini_(ini) { ++ini_.batchDepth_; }
        ~Batch() {
            if (--ini_.batchDepth_ == 0) ini_.UpdateFile();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TIniFile& ini_;
    };

    //! While a Light lives, a change is written at once as any other (or at
    //! the end of the Batch it falls in), but without waiting for the disk to
    //! confirm it: cheap enough for a value written with every log line. A
    //! crash of the program loses nothing; the rename still leaves either
    //! the old file or the new one.
    class Light {
    public:
        explicit Light(TIniFile& ini) : ini_(ini) { ++ini_.lightDepth_; }
        ~Light() { --ini_.lightDepth_; }
        Light(const Light&) = delete;
        Light& operator=(const Light&) = delete;

    private:
        TIniFile& ini_;
    };

    //! True when changes wait to be written.
    bool Dirty() const { return dirty_; }

private:
    struct Entry {
        std::string key;   // empty: a line kept as it was (comment, stray text)
        std::string fold;  // key as compared
        std::string value; // or the whole kept line
    };
    struct Section {
        std::string name;
        std::string fold;
        std::vector<Entry> entries;
    };

    void Parse(std::string_view text);
    std::string Serialise() const;
    const Section* Find(std::string_view section) const;
    Section* Find(std::string_view section);
    const Entry* Find(std::string_view section, std::string_view key) const;
    void Changed();

    //! The file's text, or why it cannot be read (readError_).
    std::string ReadText();

    std::string fileName_;
    std::string readError_;
    std::vector<std::string> preamble_;  // lines before the first header
    std::vector<Section> sections_;
    bool dirty_ = false;
    int batchDepth_ = 0;
    int lightDepth_ = 0;
};

//! True when two section or key names match as the file matches them.
bool IniNamesEqual(std::string_view a, std::string_view b);

//! The integer rule of the settings file: optional sign, then decimal digits
//! or "$"/"0x" and hex digits, nothing else; false when the text is not one.
bool ParseIniInteger(std::string_view text, int32_t& value);
