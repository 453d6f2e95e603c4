#pragma once
// A scan of the test process's own memory for secret bytes (a private
// key's numbers), as someone reading /proc/PID/mem would find them: every
// writable mapping (the heap, the threads' arenas and stacks, anonymous
// memory) but the main thread's stack. The bytes looked for are held masked,
// and the scan reads through a buffer of its own outside what it scans, so
// the scan never finds its own copies.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testenv {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow of the address space (x86-64): terabytes of
// memory that is mostly never touched, and none of it the program's bytes.
// Reading it through /proc would give all of it page tables, more than the
// machine has.
inline constexpr unsigned long AsanShadowFrom = 0x00007fff8000UL, AsanShadowTo = 0x10007fff8000UL;
#endif

class SecretNeedle {
public:
    //! The bytes to look for, big-endian as a key's DER holds its numbers;
    //! `bytes` is wiped.
    explicit SecretNeedle(std::vector<std::uint8_t>& bytes) : masked_(bytes.size()) {
        for (std::size_t i = 0; i < bytes.size(); ++i) masked_[i] = bytes[i] ^ Mask;
        std::memset(bytes.data(), 0, bytes.size());
    }
    //! The big-endian hexadecimal text of a number (as `openssl pkey -text`
    //! prints it, colons and line breaks allowed), its leading zeros dropped.
    static SecretNeedle FromHex(const std::string& text) {
        std::string digits;
        for (const char c : text)
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        // Reserved: a buffer that grew would leave parts of the number behind.
        std::vector<std::uint8_t> bytes;
        bytes.reserve(digits.size() / 2);
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        std::size_t lead = 0;
        while (lead < bytes.size() && bytes[lead] == 0) ++lead;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(lead));
        return SecretNeedle(bytes);
    }

    std::size_t Size() const { return masked_.size(); }

    //! How many times the bytes stand in the process's memory now: in their
    //! own order (a DER encoding), or reversed (a live number's limbs on
    //! this little-endian machine).
    int Count(bool reversed) const {
        const std::size_t n = masked_.size();
        if (n == 0) return 0;
        std::vector<std::uint8_t> pattern(n);
        for (std::size_t i = 0; i < n; ++i) pattern[i] = masked_[reversed ? n - 1 - i : i];
        constexpr std::size_t Chunk = std::size_t(1) << 20;
        void* buffer = ::mmap(nullptr, Chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (buffer == MAP_FAILED) return -1;
        auto* chunk = static_cast<std::uint8_t*>(buffer);
        const auto ours = reinterpret_cast<std::uintptr_t>(buffer);
        std::string maps;
        {
            const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
            char part[4096];
            for (ssize_t got; fd >= 0 && (got = ::read(fd, part, sizeof part)) > 0;)
                maps.append(part, static_cast<std::size_t>(got));
            if (fd >= 0) ::close(fd);
        }
        const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        int found = 0;
        std::size_t at = 0;
        while (mem >= 0 && at < maps.size()) {
            std::size_t end = maps.find('\n', at);
            if (end == std::string::npos) end = maps.size();
            const std::string line = maps.substr(at, end - at);
            at = end + 1;
            unsigned long from = 0, to = 0;
            char perms[5] = {};
            if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3) continue;
            if (perms[0] != 'r' || perms[1] != 'w' || line.find("[stack]") != std::string::npos ||
                line.find("[vvar") != std::string::npos || (from <= ours && ours < to))
                continue;
#if defined(__SANITIZE_ADDRESS__)
            if (from >= AsanShadowFrom && to <= AsanShadowTo) continue;
#endif
            for (unsigned long offset = from; offset < to;) {
                const std::size_t want = std::min<std::size_t>(Chunk, to - offset);
                if (::pread(mem, chunk, want, static_cast<off_t>(offset)) != static_cast<ssize_t>(want)) break;
                for (std::size_t i = 0; i + n <= want; ++i) {
                    if ((chunk[i] ^ Mask) != pattern[0]) continue;
                    std::size_t j = 1;
                    while (j < n && (chunk[i + j] ^ Mask) == pattern[j]) ++j;
                    found += j == n;
                }
                if (want < Chunk) break;
                offset += want - (n - 1);
            }
        }
        if (mem >= 0) ::close(mem);
        std::memset(chunk, 0, Chunk);
        ::munmap(buffer, Chunk);
        return found;
    }

private:
    static constexpr std::uint8_t Mask = 0x5A;
    std::vector<std::uint8_t> masked_;
};

//! The private key numbers of a PEM key file as `openssl pkey` prints them
//! (the private exponent and the two primes), to look for in memory;
//! `passin`: the openssl option that opens it (may be empty).
inline std::vector<SecretNeedle> KeyNeedles(const std::string& keyFile, const std::string& passin) {
    std::vector<SecretNeedle> needles;
    FILE* pipe = ::popen(("openssl pkey -provider legacy -provider default -in '" + keyFile + "' " + passin + " -noout -text 2>/dev/null").c_str(), "r");
    if (!pipe) return needles;
    std::string text;
    char part[4096];
    for (std::size_t got; (got = std::fread(part, 1, sizeof part, pipe)) > 0;) text.append(part, got);
    ::pclose(pipe);
    for (const char* name : {"privateExponent:", "prime1:", "prime2:"}) {
        const std::size_t from = text.find(name);
        if (from == std::string::npos) continue;
        std::size_t to = from + std::strlen(name);
        // The number's lines are indented; the next field is not.
        while (to < text.size()) {
            const std::size_t next = text.find('\n', to);
            if (next == std::string::npos || next + 1 >= text.size() || text[next + 1] != ' ') {
                to = next == std::string::npos ? text.size() : next;
                break;
            }
            to = next + 1;
        }
        needles.push_back(SecretNeedle::FromHex(text.substr(from + std::strlen(name), to - from - std::strlen(name))));
    }
    std::memset(text.data(), 0, text.size());
    return needles;
}

}  // namespace testenv
