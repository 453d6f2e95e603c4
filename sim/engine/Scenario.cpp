/*
 * Fills a server from a JSON scenario and generates large markets for benchmarks. LoadScenario()
 * applies the settings, puts the objects in their listed order, then adds the calendar and files,
 * requotes, and generates a market if asked. JSON values pass through ValuesFromJson() and
 * SetPart() into a type's Values, which Exchange Put() stores; a shared map of keys lets an object
 * refer to objects before it. The generator uses one Maker for its objects and reads child group
 * numbers back from each stored parent, so parents have to be made before their children. Dates
 * travel as packed numbers, year << 16 | month << 8 | day.
 */
#include "sim/engine/Scenario.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include <nlohmann/json.hpp>

#include "sim/engine/Digest.h"

namespace sim {

using nlohmann::json;

namespace {

// The "scenario: " prefix is more than wording: LoadObjects() looks for it to tell an error that
// already names its place from one that still needs it.
[[noreturn]] void Bad(const std::string& where, const std::string& what) {
    throw std::runtime_error("scenario: " + where + ": " + what);
}

// Whole numbers of a text like "2025-03-14", split at `sep`.
std::vector<int> Parts(const std::string& text, char sep) {
    // An empty result stands for any malformed text, so callers check the size before they read an
    // element. "2025-03-14" gives {2025, 3, 14}; "2025-3x" and "2025--14" give {}.
    std::vector<int> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(sep, at);
        const std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int v = 0;
        const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // from_chars stops at the first character it cannot use, so the end pointer is compared
        // too; otherwise "14abc" would pass as 14.
        if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) return {};
        out.push_back(v);
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (H. Hinnant's algorithms).
std::int64_t DaysOf(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division rounds towards zero, so negative years are shifted first to get the floor. An era
    // is 400 years, or 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // For 1970-01-01 the year is 1969, the era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 is 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysOf(), with the result packed. Day 0 gives doe 135080, yoe 369, doy 306 and mp
// 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
std::int32_t PackedOfDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February get back the year that DaysOf() took from them.
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return static_cast<std::int32_t>((y << 16) | (m << 8) | d);
}

// The masks undo the packing: the low byte is the day, the next one the month, and the rest the
// year.
std::int64_t DaysOfPacked(std::int32_t packed) {
    return DaysOf(packed >> 16, static_cast<unsigned>((packed >> 8) & 0xFF), static_cast<unsigned>(packed & 0xFF));
}

std::int32_t LocalDate() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return ((tm.tm_year + 1900) << 16) | ((tm.tm_mon + 1) << 8) | tm.tm_mday;
}

// "today", "today+N", "today-N": N days from `today`.
std::int32_t RelativeDate(const std::string& text, std::int32_t today) {
    // The caller has checked that the text starts with "today", so five characters can be cut off.
    const std::string rest = text.substr(5);
    int days = 0;
    if (!rest.empty()) {
        // from_chars takes a minus sign but no plus sign, hence only '+' is skipped here.
        const char* from = rest.data() + (rest[0] == '+' ? 1 : 0);
        const auto [p, ec] = std::from_chars(from, rest.data() + rest.size(), days);
        if ((rest[0] != '+' && rest[0] != '-') || ec != std::errc() || p != rest.data() + rest.size() ||
            days < -36500 || days > 36500)
            throw std::runtime_error("not a date: " + text + " (today, today+N or today-N)");
    }
    // A `today` of 0 means that the caller gave none. With 2025-03-01 as today, "today-1" is
    // 2025-02-28, since AddDays() counts in days.
    return AddDays(today ? today : LocalDate(), days);
}

// A type is given by its numeric code or by its class name. The reference points into the
// catalogue, which must outlive it. A failed lookup of either kind falls through to Bad(), which
// does not return.
const TypeDef& TypeOf(const Catalogue& cat, const json& j, const std::string& where) {
    if (j.is_number_integer()) {
        if (const TypeDef* t = cat.Find(j.get<int>())) return *t;
    } else if (j.is_string()) {
        for (const auto& [code, t] : cat.Types())
            if (t.cls == j.get<std::string>()) return t;
    }
    Bad(where, "unknown object type " + j.dump());
}

// The digest is taken over the CP1251 bytes of the password, not its UTF-8 form, and is split over
// two integer fields. The type must have both of them.
void SetDigest(const TypeDef& t, Values& v, const std::string& password) {
    const Digest d = PasswordDigestOf(ToCp1251(password));
    v.SetInt(t, t.Find("PwdDigestLo"), static_cast<std::int32_t>(d.first));
    v.SetInt(t, t.Find("PwdDigestHi"), static_cast<std::int32_t>(d.second));
}

// Dates as the compact payment-date list: three base-36 characters a date
// (day, month, two-digit year); each entry is a date and the one before it.
std::string CompactDates(const json& dates, std::int32_t today, const std::string& where) {
    // One character holds 0 to 35: 9 is '9', 10 is 'A' and 35 is 'Z'.
    auto digit = [](int n) { return static_cast<char>(n <= 9 ? n + '0' : n - 10 + 'A'); };
    auto put = [&](std::string& out, std::int32_t d) {
        out += digit(d & 0xFF);
        out += digit((d >> 8) & 0xFF);
        out += digit((d >> 16) % 100);
    };
    std::string out;
    std::int32_t before = 0;
    for (const json& d : dates) {
        if (!d.is_string()) throw std::runtime_error(where + ": dates are expected");
        const std::int32_t date = ParseDate(d.get<std::string>(), today);
        // The year is written as its last two digits in one character, so 2035, written 'Z', is
        // the last that fits.
        if ((date >> 16) < 2000 || (date >> 16) > 2035) throw std::runtime_error(where + ": a year of 2000 to 2035 is expected");
        put(out, date);
        // The first date has none before it and is paired with itself. 2025-03-14 and 2025-06-14
        // give "E3PE3P" and then "E6PE3P".
        put(out, before ? before : date);
        before = date;
    }
    return out;
}

// One value of a field's wire part from JSON.
void SetPart(const TypeDef& t, int f, std::size_t k, const json& p, Values& v,
             const std::function<std::int64_t(const std::string&)>& resolve, std::int32_t today) {
    // `f` indexes the type's fields and `k` the parts of that field's layout; ValuesFromJson() has
    // checked both. The slot table maps the part to its place among the texts.
    const FieldDef& fd = t.fields[static_cast<std::size_t>(f)];
    const std::string where = t.cls + "." + fd.name;
    switch (fd.layout[k]) {
    case Prim::Text:
        if (p.is_array()) {
            // A payment-date list given as dates: written the compact way,
            // each date with the one before it.
            v.texts[fd.slots[k]] = CompactDates(p, today, where);
            return;
        }
        if (!p.is_string()) throw std::runtime_error(where + ": a text is expected");
        // The limit applies to the CP1251 form, where a Cyrillic letter takes one byte instead of
        // the two of UTF-8. The text itself is stored as it came from the JSON.
        if (ToCp1251(p.get<std::string>()).size() > kMaxText) throw std::runtime_error(where + ": longer than 250 bytes");
        v.texts[fd.slots[k]] = p.get<std::string>();
        return;
    case Prim::Double:
        if (!p.is_number()) throw std::runtime_error(where + ": a number is expected");
        v.SetReal(t, f, p.get<double>(), static_cast<int>(k));
        return;
    // The remaining layouts are integers and share the code below the switch.
    default: break;
    }
    std::int64_t n = 0;
    const bool isLong = fd.layout[k] == Prim::Long;
    if (p.is_number_integer()) {
        n = p.get<std::int64_t>();
    } else if (p.is_boolean()) {
        n = p.get<bool>() ? 1 : 0;
    } else if (p.is_string()) {
        const std::string s = p.get<std::string>();
        // Packed dates and times are written as such in any long field.
        if (!s.empty() && s[0] == '@') n = resolve(s);
        else if (isLong && (s.rfind("today", 0) == 0 || s.find('-') != std::string::npos)) n = ParseDate(s, today);
        else if (isLong && s.find(':') != std::string::npos) n = ParseTime(s);
        else throw std::runtime_error(where + ": a number is expected, not \"" + s + "\"");
    } else {
        throw std::runtime_error(where + ": a number is expected");
    }
    v.SetInt(t, f, n, static_cast<int>(k));
}

void ReadServer(Server& server, const json& scenario, std::int32_t today) {
    if (!scenario.contains("server")) return;
    try {
        const json& s = scenario.at("server");
        ServerConfig& c = server.config();
        // Each setting falls back to its present value, so a scenario changes just what it names.
        c.versionText = s.value("version", c.versionText);
        c.major = s.value("major", c.major);
        c.minor = s.value("minor", c.minor);
        c.updateHint = s.value("updateHint", c.updateHint);
        c.testSystem = s.value("testSystem", c.testSystem);
        // Without this entry tradeDate keeps its value; while that is 0, Server::TradeDate()
        // follows the clock.
        if (s.contains("tradeDate")) c.tradeDate = ParseDate(s.at("tradeDate").get<std::string>(), today);
    } catch (const std::exception& e) {
        Bad("server", e.what());
    }
}

// One entry of "objects".
void LoadObject(Server& server, const json& jo, const std::string& where,
                const std::function<std::int64_t(const std::string&)>& resolve, std::int32_t today,
                std::map<std::string, std::uint32_t>& keys) {
    // A missing "type" or "group" makes at() throw a json exception, which LoadObjects() turns
    // into an error with the entry's place.
    const TypeDef& t = TypeOf(server.store().catalogue(), jo.at("type"), where);
    std::uint32_t gid = 0;
    const json& g = jo.at("group");
    // A group may be read from an earlier object, as in "@acc.PosAccGroup", since such numbers are
    // not known when the scenario is written.
    if (g.is_number_integer()) gid = g.get<std::uint32_t>();
    else if (g.is_string()) gid = static_cast<std::uint32_t>(resolve(g.get<std::string>()));
    else Bad(where, "group is a number or \"@key.Field\"");
    Values v = ValuesFromJson(t, jo.value("fields", json::object()), resolve, nullptr, today);
    const bool user = IsUserType(t.code);
    // Done after the fields are read, so the digest of "password" replaces any digest given among
    // them.
    if (user) SetDigest(t, v, jo.value("password", std::string()));
    // The values are moved into the store; from here on the object is read through `o`.
    const Object& o = server.exchange().Put(t.code, gid, std::move(v), jo.value("id", 0u));
    // The sign-in data is kept by the server beside the object, under its id, and so can be set
    // only once Put() has given that id.
    if (user) {
        UserAuth a;
        a.password = jo.value("password", std::string());
        a.locked = jo.value("locked", false);
        a.sslOnly = jo.value("sslOnly", false);
        a.expired = jo.value("expired", false);
        a.passwordSet = jo.value("passwordSet", true);
        server.SetUserAuth(o.id, a);
    }
    // The key is registered last, so an object cannot refer to itself. emplace() leaves an
    // existing key alone and reports it, which makes a duplicate an error.
    if (jo.contains("key") && !keys.emplace(jo.at("key").get<std::string>(), o.id).second) Bad(where, "key used twice");
}

void LoadObjects(Server& server, const json& scenario, std::int32_t today, std::map<std::string, std::uint32_t>& keys) {
    Store& store = server.store();
    // Turns "@key" into the object's id and "@key.Field" into an integer field of the stored
    // object. It holds `keys` by reference and so sees each key as soon as LoadObject() adds it.
    auto resolve = [&](const std::string& ref) -> std::int64_t {
        const std::size_t dot = ref.find('.');
        // The first character is dropped: in "@acc.PosAccGroup" the dot is at 4, so the key is the
        // 3 characters from 1, "acc".
        const std::string key = ref.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
        const auto it = keys.find(key);
        if (it == keys.end()) throw std::runtime_error("unknown key in " + ref + " (keys name earlier objects)");
        if (dot == std::string::npos) return it->second;
        const Object* o = store.Find(it->second);
        const int f = o ? o->def->Find(ref.substr(dot + 1)) : -1;
        if (f < 0) throw std::runtime_error("no field in " + ref);
        return o->values.Int(*o->def, f);
    };
    const json objects = scenario.value("objects", json::array());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& jo = objects[i];
        const std::string where = "objects[" + std::to_string(i) + "]" + (jo.contains("key") ? " (" + jo.value("key", "") + ")" : "");
        try {
            LoadObject(server, jo, where, resolve, today, keys);
        } catch (const std::runtime_error& e) {
            // Bad() has already named the place, and wrapping the error again would name it twice.
            if (std::string(e.what()).rfind("scenario:", 0) == 0) throw;
            Bad(where, e.what());
        } catch (const json::exception& e) {
            Bad(where, e.what());
        }
    }
}

// "calendar": {"from": DATE, "to": DATE, "weekends": true, "holidays": ["MM-DD", ...]}:
// one calendar day per date, Saturdays and Sundays (unless "weekends" is
// false) and the listed days of every year holidays.
void LoadCalendar(Server& server, const json& scenario, std::int32_t today) {
    if (!scenario.contains("calendar")) return;
    try {
        const json& c = scenario.at("calendar");
        const std::int64_t from = DaysOfPacked(ParseDate(c.at("from").get<std::string>(), today));
        const std::int64_t to = DaysOfPacked(ParseDate(c.at("to").get<std::string>(), today));
        // Both ends are included: a span of 0 makes one calendar day, and one of 3660 makes 3661.
        if (to < from || to - from > 3660) throw std::runtime_error("from..to must span 0 to 3660 days");
        const bool weekends = c.value("weekends", true);
        std::vector<int> holidays;  // month << 8 | day
        for (const json& h : c.value("holidays", json::array())) {
            const auto md = Parts(h.get<std::string>(), '-');
            if (md.size() != 2 || md[0] < 1 || md[0] > 12 || md[1] < 1 || md[1] > 31)
                throw std::runtime_error("a holiday is \"MM-DD\", not " + h.dump());
            // The same layout as the low 16 bits of a packed date. "12-16" becomes 12 << 8 | 16 =
            // 3088 and matches that day in every year through the mask below.
            holidays.push_back(md[0] << 8 | md[1]);
        }
        // The catalogue must know type 91, for the result is used without a check.
        const TypeDef& t = *server.store().catalogue().Find(91);
        // The loop runs over day numbers, not packed dates, because adding 1 to a packed date
        // would not carry into the next month.
        for (std::int64_t day = from; day <= to; ++day) {
            const std::int32_t date = PackedOfDays(day);
            const int wd = Weekday(date);
            const bool holiday = (weekends && (wd == 0 || wd == 6)) ||
                                 std::find(holidays.begin(), holidays.end(), date & 0xFFFF) != holidays.end();
            Values v = Catalogue::Blank(t);
            v.SetInt(t, t.Find("Date"), date);
            v.SetInt(t, t.Find("Holiday"), holiday ? 1 : 0);
            server.exchange().Put(t.code, 13, std::move(v));
        }
    } catch (const std::exception& e) {
        Bad("calendar", e.what());
    }
}

void Generate(Server& server, const json& scenario) {
    if (!scenario.contains("generate")) return;
    const json& g = scenario.at("generate");
    // Sizes that are not given keep the defaults of MarketSize. "deals" and "quoted" are not read
    // here, so a scenario's market has no deals and is not requoted by GenerateMarket().
    MarketSize size;
    size.instruments = g.value("instruments", size.instruments);
    size.orders = g.value("orders", size.orders);
    size.tradeAccounts = g.value("tradeAccounts", size.tradeAccounts);
    size.positionsPerAccount = g.value("positionsPerAccount", size.positionsPerAccount);
    GenerateMarket(server, size);
}

// ---- the market generator

// Makes objects field by field, by name.
class Maker {
public:
    explicit Maker(Server& server) : server_(server), cat_(server.store().catalogue()) {}

    // Sets up blank values of the type, lets `fill` set fields through the chained setters, then
    // moves the values into the exchange. The type must be in the catalogue. `fill` must not call
    // Make() itself, as the nested call would replace the type and values being filled.
    Object& Make(int type, std::uint32_t gid, const std::function<void(Maker&)>& fill) {
        t_ = cat_.Find(type);
        v_ = Catalogue::Blank(*t_);
        fill(*this);
        return server_.exchange().Put(type, gid, std::move(v_));
    }
    // The setters work on the object in progress, so they belong inside `fill`: before the first
    // Make() there is no type, and after it the values have been moved away.
    Maker& Text(const char* f, const std::string& s) {
        v_.SetStr(*t_, t_->Find(f), s);
        return *this;
    }
    Maker& Num(const char* f, std::int64_t n, int part = 0) {
        v_.SetInt(*t_, t_->Find(f), n, part);
        return *this;
    }
    Maker& Real(const char* f, double d, int part = 0) {
        v_.SetReal(*t_, t_->Find(f), d, part);
        return *this;
    }
    Maker& Password(const std::string& password) {
        SetDigest(*t_, v_, password);
        return *this;
    }

private:
    Server& server_;
    const Catalogue& cat_;
    // The type and values of the object in progress; Make() sets both anew for each object.
    const TypeDef* t_ = nullptr;
    Values v_;
};

// The tenge, made unless a currency of that name exists.
std::uint32_t Tenge(Server& server, Maker& m) {
    // Group 8 must exist. A second generated market finds the currency of the first by its name
    // and shares it.
    const Store& store = server.store();
    for (std::uint32_t id : store.FindGroup(8)->members)
        if (const Object* o = store.Find(id); o->Str("Name") == "KZT") return id;
    return m.Make(50, 8, [](Maker& x) { x.Text("Name", "KZT").Text("FullNameRus", "Казахстанский тенге").Real("UstKurs", 1); }).id;
}

// The organisation, firm and trader "bench"; answers the organisation.
std::uint32_t MakeParties(Server& server, Maker& m, const std::string& tag, std::uint32_t serial, GeneratedMarket& out) {
    // `organ` and `firm` are still read after later Make() calls, so this relies on stored objects
    // staying where they are when others are added.
    const Object& organ = m.Make(44, 3, [&](Maker& x) { x.Text("Name", "Bench organisation " + tag); });
    const Object& firm = m.Make(34, 4, [&](Maker& x) {
        // The remainder keeps the name to eight characters at most: serial 12345 gives "BENCH345".
        x.Num("OrganId", organ.id).Text("NickName", "BENCH" + std::to_string(serial % 1000));
    });
    const Object& user = m.Make(7, 5, [&](Maker& x) {
        x.Text("NickName", "bench").Num("FirmId", firm.id).Text("UserName", "Benchmark trader");
        x.Num("AccessMask", 1).Password("bench");
    });
    out.user = user.id;
    // The same password as in the object's digest above; the two have to be changed together.
    server.SetUserAuth(user.id, UserAuth{"bench", false, false, false, true});
    return organ.id;
}

std::vector<std::uint32_t> MakeAccounts(Maker& m, const MarketSize& size, std::uint32_t organ, const std::string& tag) {
    std::vector<std::uint32_t> accounts;
    for (int a = 0; a < size.tradeAccounts; ++a) {
        const Object& acc = m.Make(23, 19, [&](Maker& x) { x.Num("OrganId", organ).Text("Name", tag + "-ACC" + std::to_string(a + 1)); });
        accounts.push_back(acc.id);
        // The account's position group is not set here but read from the stored object, so the
        // account has to be put before its positions.
        const auto pg = static_cast<std::uint32_t>(acc.Int("PosAccGroup"));
        for (int p = 0; p < size.positionsPerAccount; ++p)
            m.Make(25, pg, [&](Maker& x) {
                // Positions use the codes MakeInstrument() gives, "I1", "I2" and so on, and grow
                // with the number: the third holds 3000.
                x.Text("Instr", "I" + std::to_string(p + 1)).Real("InPos", 1000.0 * (p + 1)).Real("CurPos", 1000.0 * (p + 1));
            });
    }
    return accounts;
}

// The market and its sector; answers the sector's child group.
std::uint32_t MakeTree(Maker& m, const std::string& tag, std::uint32_t currency, GeneratedMarket& out) {
    const Object& market = m.Make(17, 2, [&](Maker& x) {
        x.Text("Name", "BENCH " + tag).Text("FullNameRus", "Тестовый рынок " + tag).Text("FullNameEng", "Bench market " + tag);
        x.Num("Stock", 1).Text("MarketCode", "B");
    });
    out.market = market.id;
    // The sector goes into the child group of the stored market, and its own child group is the
    // one that takes the instrument groups.
    const Object& sector = m.Make(15, static_cast<std::uint32_t>(market.Int("ChildGroup")), [&](Maker& x) {
        x.Text("Name", "Shares " + tag).Num("Lot", 1).Num("Atom", 1).Num("Min", 1).Num("PriceZoom", 1);
        x.Num("Opening", 1).Num("Clearing", 1).Num("VisualPrecision", 2).Real("PriceStep", 0.01).Num("ContrCurrId", currency);
    });
    return static_cast<std::uint32_t>(sector.Int("ChildGroup"));
}

// An instrument trading now, priced about 100 tenge, whose volumes and
// valuations come out as price times quantity.
Object& MakeInstrument(Maker& m, std::uint32_t gid, int i, std::uint32_t currency) {
    return m.Make(48, gid, [&](Maker& x) {
        // Codes restart at "I1" in each generated market, so they are unique within one market
        // only.
        const std::string code = "I" + std::to_string(i + 1);
        x.Text("Name", code).Text("ExtCode", code).Text("FullNameRus", "Инструмент " + code).Text("FullNameEng", "Instrument " + code);
        x.Num("State", 3).Num("InstrType", 1).Num("ContrCurrId", currency);
        x.Num("Lot", 1).Num("Atom", 1).Num("Min", 1).Num("PriceZoom", 1).Num("VisualPrecision", 2).Real("PriceStep", 0.01);
        x.Real("Nominal", 1000).Real("OpeningPrice", 100).Real("AverPrice", 100).Real("MarketPrice", 100);
        x.Real("Kurs", 1).Real("KorrSwiftCnt", 1).Real("KorrSwiftPrc", 1).Num("MaxOrderVolume", 1000000);
        // The field has several wire parts, and each of the seven is set on its own.
        for (int k = 0; k < 7; ++k) x.Num("OrderKinds", 1, k);
    });
}

struct OrderBook {
    std::uint32_t user = 0;
    // Not owned: it points at the account list of GenerateMarket() and must be set before orders
    // or deals are made, as both read it unchecked.
    const std::vector<std::uint32_t>* accounts = nullptr;
    std::int32_t time = 0, date = 0;
    std::uint32_t number = 0;  // the last order number given
};

// Resting limit orders, buys below 100 and sells above: a book that never
// crosses.
void MakeOrders(Maker& m, std::uint32_t gid, int count, OrderBook& book) {
    for (int k = 0; k < count; ++k) {
        const bool sell = k % 2 == 1;
        // k = 0 buys at 99.99, k = 1 sells at 100.01, k = 2 buys at 99.98 and k = 3 sells at
        // 100.02.
        const int step = k / 2 + 1;  // a buy and a sell at each step from 100
        const double price = sell ? 100.0 + 0.01 * step : 100.0 - 0.01 * step;
        // Orders take the accounts in turn; with no accounts the id is 0, which also avoids a
        // remainder by zero.
        const std::uint32_t account = book.accounts->empty() ? 0 : (*book.accounts)[static_cast<std::size_t>(k) % book.accounts->size()];
        m.Make(53, gid, [&](Maker& x) {
            // The number is raised before use and carried on in `book`, so numbering starts at 1
            // and does not restart with the next instrument.
            x.Num("Number", ++book.number).Num("UserId", book.user).Num("TrdAccId", account).Num("Direction", sell ? 1 : 0);
            x.Real("Price", price).Num("Quantity", 10 + k).Num("RestQuantity", 10 + k).Real("VolContr", price * (10 + k));
            x.Num("State", 1).Num("RegTime", book.time).Num("RegDate", book.date);
        });
    }
}

// Deal pairs of an instrument, both sides on the trader's accounts.
void MakeDeals(Server& server, Maker& m, std::uint32_t gid, int pairs, const OrderBook& book) {
    for (int k = 0; k < pairs; ++k) {
        // One serial for both directions is what ties the two deals into a pair; they also share
        // account, price and quantity.
        const std::uint32_t serial = server.exchange().NextDealSerial();
        // Prices repeat after 50 pairs and quantities after 20: k = 21 trades 2 at 100.21, an
        // amount of 200.42.
        const double price = 100.0 + 0.01 * (k % 50);
        const std::uint32_t account = book.accounts->empty() ? 0 : (*book.accounts)[static_cast<std::size_t>(k) % book.accounts->size()];
        for (int direction : {0, 1})
            m.Make(27, gid, [&](Maker& x) {
                x.Num("Serial", serial).Num("Direction", direction).Num("TrdAccId", account).Real("Price", price);
                x.Num("Quantity", 1 + k % 20).Real("Amount", price * (1 + k % 20)).Num("Time", book.time).Num("Date", book.date);
                x.Num("SettlDate", book.date).Text("UserNick", "bench");
            });
    }
}

}  // namespace

json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    // Parse errors become runtime_error with the path in front, so callers meet one kind of
    // exception for a bad file.
    try {
        return json::parse(ss.str());
    } catch (const json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Going through day numbers carries over month and year ends: 2025-12-31 moved by 1 is 2026-01-01.
std::int32_t AddDays(std::int32_t packedDate, int days) { return PackedOfDays(DaysOfPacked(packedDate) + days); }

int Weekday(std::int32_t packedDate) {
    const std::int64_t z = DaysOfPacked(packedDate);
    // The remainder of a negative number is not positive in C++, so days before -4 need the second
    // form. Day 0 gives 4, Thursday; day -4 gives 0, Sunday; day -5 gives 0 + 6, Saturday.
    return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);  // 1970-01-01 was a Thursday
}

std::int32_t ParseDate(const std::string& text, std::int32_t today) {
    if (text.rfind("today", 0) == 0) return RelativeDate(text, today);
    const auto p = Parts(text, '-');
    if (p.size() != 3 || p[1] < 1 || p[1] > 12 || p[2] < 1 || p[2] > 31) throw std::runtime_error("not a date: " + text);
    // 2025-03-14 becomes 0x07E9030E. With the year on top, packed dates compare as numbers in
    // calendar order.
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

std::int32_t ParseTime(const std::string& text) {
    const auto p = Parts(text, ':');
    // The size is tested first because Parts() answers an empty list for malformed text. The tests
    // against 0 matter here, since splitting at ':' leaves a minus sign in place.
    if ((p.size() != 2 && p.size() != 3) || p[0] < 0 || p[0] > 23 || p[1] < 0 || p[1] > 59 ||
        (p.size() == 3 && (p[2] < 0 || p[2] > 59)))
        throw std::runtime_error("not a time of day: " + text);
    // 09:30 becomes 0x091E00; seconds that are not given count as 0.
    return (p[0] << 16) | (p[1] << 8) | (p.size() == 3 ? p[2] : 0);
}

Values ValuesFromJson(const TypeDef& t, const json& fields, const std::function<std::int64_t(const std::string&)>& resolve,
                      Mask* given, std::int32_t today) {
    // Fields that the JSON does not name keep their blank values; `given`, when passed, records
    // those it does name.
    Values v = Catalogue::Blank(t);
    if (fields.is_null()) return v;
    if (!fields.is_object()) throw std::runtime_error(t.cls + ": fields are an object");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const int f = t.Find(it.key());
        if (f < 0) throw std::runtime_error(t.cls + " has no field " + it.key());
        if (given) given->Set(f);
        const FieldDef& fd = t.fields[static_cast<std::size_t>(f)];
        // A field of one part is wrapped in an array so that one loop serves both cases. This is
        // also how a list of payment dates reaches SetPart() whole, as the single part of a text
        // field.
        const json parts = fd.layout.size() > 1 ? it.value() : json::array({it.value()});
        if (!parts.is_array() || parts.size() != fd.layout.size())
            throw std::runtime_error(t.cls + "." + fd.name + ": " + std::to_string(fd.layout.size()) + " values expected");
        for (std::size_t k = 0; k < fd.layout.size(); ++k) SetPart(t, f, k, parts[k], v, resolve, today);
    }
    return v;
}

std::map<std::string, std::uint32_t> LoadScenario(Server& server, const json& scenario) {
    std::map<std::string, std::uint32_t> keys;
    if (!scenario.is_object()) Bad("top", "a scenario is a JSON object");
    // Taken once, so that the whole load counts from the same day. It is the server's clock, which
    // a configured one may replace, and not the trade date.
    const std::int32_t today = server.Now().second;
    ReadServer(server, scenario, today);
    LoadObjects(server, scenario, today, keys);
    LoadCalendar(server, scenario, today);
    LoadFiles(server.files(), scenario);
    // Quotation lines follow from the orders.
    server.exchange().RequoteAll();
    // Runs after the requoting above, which therefore does not see the generated orders.
    Generate(server, scenario);
    return keys;
}

std::map<std::string, std::uint32_t> LoadScenarioFile(Server& server, const std::string& path) {
    return LoadScenario(server, ReadJsonFile(path));
}

GeneratedMarket GenerateMarket(Server& server, const MarketSize& size) {
    Maker m(server);
    GeneratedMarket out;
    // Read before anything is made, as the objects put below may change it.
    const std::uint32_t serial = server.store().Version();  // tells generated markets apart
    const std::string tag = "G" + std::to_string(serial);
    const std::uint32_t currency = Tenge(server, m);
    const std::uint32_t organ = MakeParties(server, m, tag, serial, out);
    const std::vector<std::uint32_t> accounts = MakeAccounts(m, size, organ, tag);
    out.tradeAccount = accounts.empty() ? 0 : accounts.front();
    const std::uint32_t groupsOfSector = MakeTree(m, tag, currency, out);
    // The remainder goes one by one to the first instruments: 10 orders over 4 instruments make 3,
    // 3, 2 and 2. Without instruments the division is skipped.
    const int perInstrument = size.instruments > 0 ? size.orders / size.instruments : 0;
    int extra = size.instruments > 0 ? size.orders % size.instruments : 0;
    OrderBook book;
    book.user = out.user;
    book.accounts = &accounts;
    // Now() answers the time first and the date second. All generated orders and deals carry this
    // one moment.
    std::tie(book.time, book.date) = server.Now();
    std::uint32_t instrumentGroup = 0;
    for (int i = 0; i < size.instruments; ++i) {
        // Each hundredth instrument opens a new group: 0 to 99 go to "Group 1", and 100 starts
        // "Group 2".
        if (i % 100 == 0) {
            const Object& grp = m.Make(46, groupsOfSector, [&](Maker& x) { x.Text("Name", "Group " + std::to_string(i / 100 + 1)); });
            instrumentGroup = static_cast<std::uint32_t>(grp.Int("ChildGroup"));
        }
        const Object& instr = MakeInstrument(m, instrumentGroup, i, currency);
        if (i == 0) out.firstInstrument = instr.id;
        const int count = perInstrument + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
        MakeOrders(m, static_cast<std::uint32_t>(instr.Int("OrderGroup")), count, book);
        // Deals are counted in pairs, so an odd number loses one. 10 deals over 4 instruments are
        // 5 pairs, shared out as 2, 1, 1 and 1.
        const int pairs = size.instruments > 0 ? size.deals / 2 / size.instruments + (i < size.deals / 2 % size.instruments) : 0;
        MakeDeals(server, m, static_cast<std::uint32_t>(instr.Int("DealGroup")), pairs, book);
    }
    // Requoting once at the end covers all the orders together.
    if (size.quoted) server.exchange().RequoteAll();
    return out;
}

}  // namespace sim
