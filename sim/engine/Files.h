#pragma once
// The server's files as the simulator keeps them: the files a terminal may
// list and fetch section by section (server path -> bytes), the files users
// upload in parts, and the signatures that follow them; with the faults a
// test turns on for the sections it sends.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sim {

class Reader;
class Writer;

//! Faults of the file letters sent: those of the sections act on the next
//! section once; `fileName` on every answer while it is set.
struct FileFaults {
    bool oversizedSection = false;  //!< a section of 10001 bytes
    bool countChange = false;       //!< the count one more than before
    bool wrongNumber = false;       //!< the number one beyond the one asked for
    bool shortBlob = false;         //!< the length says one more byte than the blob has
    std::string traversalName;      //!< the next section names this path instead
    //! The certificates (the CA's, a user's) and the transit reports are
    //! sent under this file name instead of their own.
    std::optional<std::string> fileName;
};

//! One upload being put together, or finished.
struct Upload {
    std::int32_t size = 0;
    std::int32_t nextPart = 0;
    std::string bytes;
    bool complete = false;
    bool broken = false;  //!< a part out of order or a size that changed
};

class FileStore {
public:
    static constexpr std::size_t SectionSize = 10000;

    void Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
    const std::string* Find(const std::string& path) const;
    //! The file whose path ends in "/" and the name; none when no path does.
    const std::string* FindByName(const std::string& name) const;
    //! The full paths of the files in a folder (the path up to its last "/").
    std::vector<std::string> List(const std::string& folder) const;

    //! One part of an upload; a note of what happened.
    std::string TakePart(const std::string& name, std::int32_t size, std::int32_t part, const std::string& bytes);
    const std::map<std::string, Upload>& Uploads() const { return uploads_; }
    //! Received signature files (uploads' 22 and documents' 17) by name.
    std::map<std::string, std::string>& Signatures() { return signatures_; }
    //! The folder text each received signature file came with, by name.
    std::map<std::string, std::string>& SignatureFolders() { return signatureFolders_; }

    //! The body of answer 23/15 for section `number` of a file; false when
    //! there is no such file or section.
    bool Section(const std::string& path, std::uint8_t type, std::int32_t number, Writer& w);
    FileFaults& Faults() { return faults_; }

private:
    std::map<std::string, std::string> files_;
    std::map<std::string, Upload> uploads_;
    std::map<std::string, std::string> signatures_;
    std::map<std::string, std::string> signatureFolders_;
    FileFaults faults_;
};

//! The scenario's "files": {"<server path>": {"text": "..."} or {"size": N}}
//! (N bytes of a fixed pattern); throws std::runtime_error naming the path.
void LoadFiles(FileStore& files, const nlohmann::json& scenario);

}  // namespace sim
