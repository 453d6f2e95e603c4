#pragma once
// The server's objects: groups with ids, window types and owners; objects
// with id, type, version and field values; deletion records that the group
// refresh reports. Every create, change and delete takes the next version
// from one counter, so a group's entries in version order are exactly what
// a refresh from a stamp has to walk.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/engine/Catalogue.h"

namespace sim {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Object {
    std::uint32_t id = 0;
    std::uint32_t gid = 0;
    std::uint32_t version = 0;
    const TypeDef* def = nullptr;
    Values values;
    std::vector<std::uint32_t> changedAt;  // per field: version of its last change

    int Type() const { return def->code; }
    std::int64_t Int(std::string_view field, int part = 0) const;
    double Real(std::string_view field, int part = 0) const;
    const std::string& Str(std::string_view field) const;
    int Field(std::string_view field) const;  //!< index; throws StoreError when the type has none
};

//! One entry of a group in version order: a live object or a deletion.
struct GroupEntry {
    std::uint32_t id = 0;
    bool deleted = false;
};

struct Group {
    std::uint32_t gid = 0;
    int wnd = 0;
    std::uint32_t owner = 0;  // object id of the owner item, 0 for a root group
    std::map<std::uint32_t, GroupEntry> byVersion;
    std::unordered_set<std::uint32_t> members;
    std::unordered_map<std::uint32_t, std::uint32_t> tombstones;  // id -> version of the deletion
    std::uint32_t lastChange = 0;  // newest version of anything in the group
    std::uint32_t horizon = 0;     // deletions up to this version are forgotten
};

class Store {
public:
    explicit Store(const Catalogue& catalogue);

    const Catalogue& catalogue() const { return catalogue_; }

    //! The twenty root groups the terminal creates at registration, as
    //! (group id, window type), in its order.
    static const std::vector<std::pair<std::uint32_t, int>>& StandardRoots();

    Group& AddGroup(std::uint32_t gid, int wnd, std::uint32_t owner);
    Group* FindGroup(std::uint32_t gid);
    const Group* FindGroup(std::uint32_t gid) const;
    Object* Find(std::uint32_t id);
    const Object* Find(std::uint32_t id) const;
    //! The owner item of a group, or null.
    Object* OwnerOf(std::uint32_t gid);
    //! The sub-group of an object named by one of its link fields, or null.
    Group* SubGroup(const Object& o, std::string_view linkField);

    //! Creates an object in a group. Id 0 takes the next free id; sub-group
    //! links that hold 0 get fresh group ids, and every linked group is made.
    Object& Create(int type, std::uint32_t gid, Values values, std::uint32_t id = 0);
    //! Stores the fields of `which` from `values`; answers the bits whose
    //! value really changed. Nothing changed: no new version.
    Mask Change(Object& o, const Values& values, const Mask& which);
    //! Deletes an object (and its sub-groups with everything in them),
    //! leaving a deletion record in its group.
    void Delete(std::uint32_t id);
    //! Forgets the deletion records of a group: a refresh from an older
    //! stamp must then restart.
    void ForgetDeletions(std::uint32_t gid);

    std::uint32_t Version() const { return version_; }
    //! The first entry of a group with a version above the stamp.
    const std::pair<const std::uint32_t, GroupEntry>* After(const Group& g, std::uint32_t stamp) const;
    //! Groups with a change above the stamp, oldest change first.
    std::vector<const Group*> ChangedSince(std::uint32_t stamp) const;
    //! Fields that changed after a version (for an item request from a
    //! terminal that holds that version).
    Mask ChangedAfter(const Object& o, std::uint32_t version) const;

    std::size_t ObjectCount() const { return objects_.size(); }
    std::size_t GroupCount() const { return groups_.size(); }
    const std::unordered_map<std::uint32_t, Group>& Groups() const { return groups_; }
    //! The next id no object has.
    std::uint32_t NextId();
    std::uint32_t NextGroupId();
    //! Ids given by a scenario must stay clear of the ones made later. The
    //! exchange's fixed numbers (from kFixedIds, as the automatic repo
    //! market's 1354624) do not move the ids made later: those skip them.
    void ReserveId(std::uint32_t id);
    static constexpr std::uint32_t kFixedIds = 1000000;

private:
    std::uint32_t Bump(Group& g, std::uint32_t id, std::uint32_t oldVersion, bool deleted);
    void DropGroup(std::uint32_t gid);

    const Catalogue& catalogue_;
    std::unordered_map<std::uint32_t, Group> groups_;
    std::unordered_map<std::uint32_t, std::unique_ptr<Object>> objects_;
    std::uint32_t version_ = 0;
    std::uint32_t nextId_ = 1000;
    std::uint32_t nextGid_ = 100;
};

}  // namespace sim
