/*
 * Keeps files in memory by full path, cuts them into numbered sections for sending and joins
 * uploaded parts back together. Sections are computed anew from the stored bytes at each request,
 * while an upload carries its state from part to part and must arrive in order from part 0.
 * Scenario files enter through the same Put as others.
 */
#include "sim/engine/Files.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/engine/Protocol.h"
#include "sim/engine/Wire.h"

namespace sim {

const std::string* FileStore::Find(const std::string& path) const {
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

// The "/" before the name keeps "b.txt" from matching "/docs/ab.txt", and the size test keeps that
// index from running below zero. If several folders hold the name, the first path in map order
// wins.
const std::string* FileStore::FindByName(const std::string& name) const {
    for (const auto& [path, bytes] : files_)
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '/')
            return &bytes;
    return nullptr;
}

// The folder must end in "/": "/docs/" lists "/docs/a" but not "/docs/x/b", while "/docs" finds a
// slash right behind itself and lists nothing.
std::vector<std::string> FileStore::List(const std::string& folder) const {
    std::vector<std::string> out;
    for (const auto& [path, bytes] : files_)
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path.find('/', folder.size()) == std::string::npos)
            out.push_back(path);
    return out;
}

std::string FileStore::TakePart(const std::string& name, std::int32_t size, std::int32_t part,
                                const std::string& bytes) {
    Upload& u = uploads_[name];
    // Part 0 starts afresh, which is the only way out of a broken upload.
    if (part == 0) u = Upload{size, 0, {}, false, false};
    if (u.broken) return "part " + std::to_string(part) + " of a broken upload";
    if (part != u.nextPart || size != u.size) {
        u.broken = true;
        return "part " + std::to_string(part) + " out of order (expected " + std::to_string(u.nextPart) +
               ") or size changed";
    }
    u.bytes += bytes;
    ++u.nextPart;
    // The size is raised to at least 0 before the conversion, as a negative one would become a
    // huge unsigned limit.
    if (u.bytes.size() > std::size_t(std::max(size, 0))) {
        u.broken = true;
        return "more bytes than the size";
    }
    u.complete = u.bytes.size() == std::size_t(size);
    return u.complete ? "upload complete, " + std::to_string(size) + " bytes" : std::string();
}

bool FileStore::Section(const std::string& path, std::uint8_t type, std::int32_t number, Writer& w) {
    const std::string* bytes = Find(path);
    if (!bytes) return false;
    // Rounds up: 25000 bytes give 34999 / 10000 = 3 sections. An empty file still counts as one,
    // empty section.
    auto count = static_cast<std::int32_t>((bytes->size() + SectionSize - 1) / SectionSize);
    if (count == 0) count = 1;
    if (number < 0 || number >= count) return false;
    std::string section = bytes->substr(std::size_t(number) * SectionSize, SectionSize);
    // Taken only after the checks above, so a request that fails does not use up the faults.
    FileFaults f = faults_;
    faults_ = FileFaults{};
    if (f.oversizedSection) section.assign(SectionSize + 1, 'x');
    if (f.countChange) ++count;
    if (f.wrongNumber) ++number;
    const std::string& name = f.traversalName.empty() ? path : f.traversalName;
    // Measured after the oversize fault, so that section truthfully says 10001 unless shortBlob
    // adds one.
    const auto length = static_cast<std::int32_t>(section.size()) + (f.shortBlob ? 1 : 0);
    w.Char(kFile).Char(15).Long(count).Long(number).Long(length).Char(type).Text(name).Long(0).Blob(section);
    return true;
}

void LoadFiles(FileStore& files, const nlohmann::json& scenario) {
    if (!scenario.contains("files")) return;
    for (const auto& [path, spec] : scenario.at("files").items()) {
        if (spec.contains("text")) {
            files.Put(path, spec.at("text").get<std::string>());
        } else if (spec.contains("size")) {
            const auto size = spec.at("size").get<std::size_t>();
            std::string bytes(size, '\0');
            // The pattern repeats every 251 bytes, which does not divide the section size: section
            // 0 starts with 0, section 1 with 222, so swapped sections show.
            for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
            files.Put(path, std::move(bytes));
        } else {
            throw std::runtime_error("files: " + path + ": \"text\" or \"size\" expected");
        }
    }
}

}  // namespace sim
