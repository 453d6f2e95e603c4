#pragma once
// The program's texts (UTF-8) as Qt's.
#include <string>

#include <QString>

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
