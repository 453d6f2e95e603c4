#pragma once
// The rules a new password must satisfy, and the history of a user's earlier
// passwords that a new one must not repeat. Both are the terminal's own
// checks: the server only ever sees digests.
#include <cstdint>
#include <optional>
#include <string>

//! The message of the first rule the password breaks, in the language of the
//! language setting; none when it passes. On a test system every password
//! passes.
std::optional<std::string> BrokenPasswordRule(const std::string& password, bool testSystem);
//! True when the password breaks a rule; the rule's message has then been
//! shown (MsgBox, empty caption).
bool CheckPasswordRules(const std::string& password, bool testSystem);

//! One history entry: the two digest words as "%08x%08x", word 1 first.
std::string PasswordHistoryEntry(uint32_t word1, uint32_t word2);
//! Whether one of the history's newest entries (at most
//! PasswordHistoryChecked of them) holds these digest words. A history of
//! more entries is one whose first PasswordHistoryChecked entries came in
//! their order and every later one went in front of them.
bool PasswordHistoryHas(const std::string& history, uint32_t word1, uint32_t word2);
//! The history's newest entries, oldest first, with the entry added at the
//! end: it holds PasswordHistoryChecked entries at most, so that the entries
//! checked are always the newest and the text never outgrows its field.
std::string PasswordHistoryAdd(const std::string& history, uint32_t word1, uint32_t word2);

inline constexpr std::size_t PasswordHistoryEntrySize = 16;
inline constexpr std::size_t PasswordHistoryChecked = 10;
