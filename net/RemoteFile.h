#pragma once
// The state of one download of a server file, section by section. Each
// answer is checked against the request that asked for it (path, type,
// count, section number) before a byte is kept: a section of another file,
// a count that changes, a number out of order or a length that disagrees
// with its bytes ends the download, and the local copy keeps only what was
// received in order before.
//
// The local copy grows in "<name>.part" and takes its name when the last
// section is in, so that a file under its own name is always whole.
#include <cstdint>
#include <string>
#include <vector>

class TLetter;

class RemoteFile {
public:
    //! The largest section a server answer may carry.
    static constexpr std::size_t SectionSize = 10000;

    RemoteFile() { reset(); }

    //! Section count and number -1, not in progress; the file's path, type
    //! and local copy stay known.
    void reset();
    //! 23/13: lists a server folder (the letter's builder sends it).
    void putListRequest(TLetter& letter, const std::string& path);
    //! Reads the names of an answered list (long n, n texts); a name the
    //! server sent with a zero byte inside ends with a zero byte.
    void readList(TLetter& letter);
    //! 23/14 for the next section; the first request of a file starts its
    //! download, a request for another file while one runs raises.
    void putSectionRequest(TLetter& letter, const std::string& path, std::uint8_t type);
    //! Reads and checks one answered section; true when the file is complete.
    //! Any fault resets the download before it raises.
    bool recievedSection(TLetter& letter);
    //! Raises when path or type is not the file's.
    void check(const std::string& path, std::uint8_t type) const;
    //! Appends the section just received to the local copy.
    void saveSectionToFile();

    const std::vector<std::string>& Names() const { return names_; }
    const std::string& FileName() const { return fileName_; }
    std::uint8_t FileType() const { return fileType_; }
    std::int32_t SectionCount() const { return sectionCount_; }
    //! The number of the next section expected.
    std::int32_t SectionNumber() const { return sectionNumber_; }
    bool InProgress() const { return inProgress_; }
    //! The local file of the last section saved (empty before one).
    const std::string& LocalPath() const { return localPath_; }
    //! The bare name of the file (after its last "/").
    std::string BareName() const;
    //! The local folder the file goes to (by its path and name).
    std::string LocalFolder() const;

private:
    std::vector<std::string> names_;
    std::string section_;
    std::string fileName_;
    std::uint8_t fileType_ = 0;
    std::int32_t sectionCount_ = -1;
    std::int32_t sectionNumber_ = -1;
    bool inProgress_ = false;
    // The section just received: its number, and whether it completed the file.
    std::int32_t lastNumber_ = -1;
    bool completed_ = false;
    std::string localPath_;
};
