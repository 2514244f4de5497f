// The one map type of the permission model. Keys are byte strings ordered by their bytes read as
// unsigned values, a key before every longer key that begins with it ("core" < "core:app",
// "allow-remove" < "allow-remove-at"). std::string's comparison goes through char_traits<char>,
// which compares as unsigned char whatever the signedness of char, and never consults a locale,
// so std::map with std::less<> is exactly that order.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::permissions {

template <class V>
class OrderedMap {
public:
    using Storage = std::map<std::string, V, std::less<>>;
    using const_iterator = typename Storage::const_iterator;

    /// Stores `value` under `key`; hands back the value it replaces, if any.
    std::optional<V> insert(std::string key, V value) {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            entries_.emplace(std::move(key), std::move(value));
            return std::nullopt;
        }
        std::optional<V> previous(std::move(found->second));
        found->second = std::move(value);
        return previous;
    }

    const V* find(std::string_view key) const {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }
    bool contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    Storage entries_;
};

}  // namespace velmora::permissions
