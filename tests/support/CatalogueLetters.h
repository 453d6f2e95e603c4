#pragma once
// Item update letters written through the simulator's field catalogue, by
// field name: a full object with the fields given (the others cleared) or a
// change carrying just the fields given. What the terminal reads of them is
// what the simulator would send.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Wire.h"

namespace catletters {

//! One field's value by name; part is the wire part of a field of several.
struct Field {
    Field(const char* n, long long v, int p = 0) : name(n), kind(Number), number(v), part(p) {}
    Field(const char* n, int v, int p = 0) : Field(n, static_cast<long long>(v), p) {}
    Field(const char* n, unsigned v, int p = 0) : Field(n, static_cast<long long>(v), p) {}
    Field(const char* n, double v, int p = 0) : name(n), kind(Real), real(v), part(p) {}
    Field(const char* n, const char* v) : name(n), kind(Text), text(v) {}
    Field(const char* n, std::string v) : name(n), kind(Text), text(std::move(v)) {}

    enum Kind { Number, Real, Text };
    std::string name;
    Kind kind;
    long long number = 0;
    double real = 0;
    std::string text;
    int part = 0;
};

inline const sim::TypeDef& Type(int code) {
    const sim::TypeDef* t = sim::Catalogue::Builtin().Find(code);
    if (!t) throw std::runtime_error("no catalogued type " + std::to_string(code));
    return *t;
}

//! The values of a type with the fields given; the bits of those fields.
inline sim::Values ValuesOf(const sim::TypeDef& t, std::initializer_list<Field> fields, sim::Mask* given = nullptr) {
    sim::Values v = sim::Catalogue::Blank(t);
    for (const Field& f : fields) {
        const int i = t.Find(f.name);
        if (i < 0) throw std::runtime_error(t.cls + " has no field " + f.name);
        if (given) given->Set(i);
        switch (f.kind) {
        case Field::Number: v.SetInt(t, i, f.number, f.part); break;
        case Field::Real: v.SetReal(t, i, f.real, f.part); break;
        case Field::Text: v.SetStr(t, i, f.text); break;
        }
    }
    return v;
}

inline std::vector<std::uint8_t> Bytes(const sim::Writer& w) { return {w.Body().begin(), w.Body().end()}; }

//! A create letter: the full object with the fields given.
inline std::vector<std::uint8_t> Create(std::uint32_t gid, std::uint32_t objId, int type,
                                        std::initializer_list<Field> fields) {
    const sim::TypeDef& t = Type(type);
    sim::Writer w;
    w.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(1).Char(1);
    w.Word(static_cast<std::uint16_t>(type));
    sim::Catalogue::Write(w, t, ValuesOf(t, fields), t.full);
    return Bytes(w);
}

//! A change letter carrying exactly the fields given.
inline std::vector<std::uint8_t> Change(std::uint32_t gid, std::uint32_t objId, int type,
                                        std::initializer_list<Field> fields) {
    const sim::TypeDef& t = Type(type);
    sim::Mask mask;
    const sim::Values v = ValuesOf(t, fields, &mask);
    sim::Writer w;
    w.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(2).Char(2);
    w.MaskField(mask);
    sim::Catalogue::Write(w, t, v, mask);
    return Bytes(w);
}

//! A delete letter.
inline std::vector<std::uint8_t> Delete(std::uint32_t gid, std::uint32_t objId) {
    sim::Writer w;
    w.Char(4).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId)).Long(3).Char(3);
    return Bytes(w);
}

}  // namespace catletters
