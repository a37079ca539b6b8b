#pragma once

// Published properties: every persistent class of the program describes its
// stored properties once, in declaration order, and everything that copies,
// stores, loads or sets options by name (Assign, the INI files, the command
// line) walks that description instead of hand-written code per class.
//
//   const ClassInfo& TFoo::StaticClassInfo() {
//     static const ClassInfo info = ClassBuilder<TFoo, TBase>("TFoo")
//         .Prop("Enabled", &TFoo::Enabled)
//         .Prop("Count", &TFoo::Count, Range(0, 100))
//         .WideStr("Caption", &TFoo::Caption)
//         .Object("Items", &TFoo::Items)
//         .Build();
//     return info;
//   }

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace pellucid::core {

class ClassInfo;

// Base of every class that publishes properties.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const ClassInfo& GetClassInfo() const = 0;
  bool InheritsFrom(const ClassInfo& cls) const;
};

// Declares the two class-information accessors of a persistent class.
#define PELLUCID_PERSISTENT                                  \
 public:                                                     \
  static const ::pellucid::core::ClassInfo& StaticClassInfo(); \
  const ::pellucid::core::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

// The kinds of property values.
enum class PropKind {
  Integer,      // any integer subtype, with its range
  Char,         // 8-bit character, stored as its code
  WChar,        // wide character, stored as its code
  Enumeration,  // Boolean included
  Float,        // date-time included
  Set,          // set of an enumeration, as a bit mask (bit n = ordinal n)
  String,       // 8-bit string
  WString,      // wide string (held as UTF-8)
  Variant,
  Int64,
  Object,       // a nested object: string list, collection, object list, font or plain
  Method,       // events: never stored
};

// What an object-valued property holds; decided by the object's class.
enum class ObjectKind { Plain, StringList, WideStringList, Collection, ObjectList, Font };

// An enumeration type: its identifiers, index = ordinal.
struct EnumType {
  std::string_view name;
  std::vector<std::string_view> identifiers;

  // Ordinal of an identifier (compared without regard to case), or -1.
  int OrdinalOf(std::string_view identifier) const;
  std::string_view NameOf(int ordinal) const;
};

const EnumType& BooleanType();

// Traits that tie a C++ enumeration to its EnumType. Specialise with
// PELLUCID_ENUM_TYPE after the enumeration.
template <typename E>
struct EnumTraits;

#define PELLUCID_ENUM_TYPE(E, ...)                                  \
  template <>                                                       \
  struct pellucid::core::EnumTraits<E> {                            \
    static const ::pellucid::core::EnumType& Type() {               \
      static const ::pellucid::core::EnumType t{#E, {__VA_ARGS__}}; \
      return t;                                                     \
    }                                                               \
  };

// A set of enumeration values, bit n standing for the value of ordinal n.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  static constexpr TSet FromMask(uint64_t mask) {
    TSet s;
    s.bits_ = mask;
    return s;
  }
  constexpr uint64_t Mask() const { return bits_; }
  constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Include(E v) { bits_ |= Bit(v); }
  constexpr void Exclude(E v) { bits_ &= ~Bit(v); }
  constexpr TSet operator|(TSet o) const { return FromMask(bits_ | o.bits_); }
  constexpr TSet operator&(TSet o) const { return FromMask(bits_ & o.bits_); }
  constexpr TSet& operator|=(TSet o) {
    bits_ |= o.bits_;
    return *this;
  }
  constexpr bool operator==(const TSet&) const = default;
  // True when the set holds any value of `o`.
  constexpr bool ContainsAny(TSet o) const { return (bits_ & o.bits_) != 0; }

 private:
  static constexpr uint64_t Bit(E v) { return uint64_t{1} << static_cast<unsigned>(v); }
  uint64_t bits_ = 0;
};

template <typename T>
struct IsTSet : std::false_type {};
template <typename E>
struct IsTSet<TSet<E>> : std::true_type {
  using Element = E;
};

// Integer range of a property's subtype.
struct Range {
  constexpr Range(int64_t lo, int64_t hi) : min(lo), max(hi) {}
  int64_t min;
  int64_t max;
};

// A property value in its generic form: integers, characters, enumeration
// ordinals and set masks as int64_t; floats as double; text as UTF-8; objects
// as a pointer to the held object.
using PropValue = std::variant<std::monostate, int64_t, double, std::string, TPersistent*>;

struct PropInfo {
  std::string name;
  PropKind kind = PropKind::Integer;
  const EnumType* enumType = nullptr;  // Enumeration; element type of a Set
  int64_t minValue = 0;                // Integer, Char, WChar, Enumeration
  int64_t maxValue = 0;
  const ClassInfo* objectClass = nullptr;  // Object: the declared class
  bool stored = true;
  std::function<PropValue(const TPersistent&)> getter;     // empty: no getter
  std::function<void(TPersistent&, const PropValue&)> setter;  // empty: no setter

  bool Readable() const { return static_cast<bool>(getter); }
  bool Writable() const { return static_cast<bool>(setter); }
  ObjectKind GetObjectKind() const;

  PropValue Get(const TPersistent& obj) const { return getter ? getter(obj) : PropValue{}; }
  void Set(TPersistent& obj, const PropValue& v) const {
    if (setter) setter(obj, v);
  }
  TPersistent* GetObject(const TPersistent& obj) const;
};

class ClassInfo {
 public:
  ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropInfo> props,
            ObjectKind kind, std::function<std::unique_ptr<TPersistent>()> factory);

  const std::string& Name() const { return name_; }
  const ClassInfo* Parent() const { return parent_; }
  ObjectKind Kind() const { return kind_; }
  // All published properties: inherited first, each class in declaration order.
  std::span<const PropInfo* const> Properties() const { return all_; }
  // Found without regard to case, as property names are everywhere else.
  const PropInfo* FindProperty(std::string_view name) const;
  bool InheritsFrom(const ClassInfo& other) const;
  bool CanCreate() const { return static_cast<bool>(factory_); }
  std::unique_ptr<TPersistent> Create() const { return factory_ ? factory_() : nullptr; }

 private:
  std::string name_;
  const ClassInfo* parent_;
  std::vector<PropInfo> own_;
  std::vector<const PropInfo*> all_;
  ObjectKind kind_;
  std::function<std::unique_ptr<TPersistent>()> factory_;
};

namespace detail {

template <typename T>
const ClassInfo* ParentInfo() {
  if constexpr (std::is_same_v<T, void>)
    return nullptr;
  else
    return &T::StaticClassInfo();
}

template <typename V>
void Describe(PropInfo& p) {
  if constexpr (std::is_same_v<V, bool>) {
    p.kind = PropKind::Enumeration;
    p.enumType = &BooleanType();
    p.minValue = 0;
    p.maxValue = 1;
  } else if constexpr (std::is_enum_v<V>) {
    p.kind = PropKind::Enumeration;
    p.enumType = &EnumTraits<V>::Type();
    p.minValue = 0;
    p.maxValue = static_cast<int64_t>(p.enumType->identifiers.size()) - 1;
  } else if constexpr (IsTSet<V>::value) {
    p.kind = PropKind::Set;
    p.enumType = &EnumTraits<typename IsTSet<V>::Element>::Type();
  } else if constexpr (std::is_same_v<V, int64_t>) {
    p.kind = PropKind::Int64;
    p.minValue = std::numeric_limits<int64_t>::min();
    p.maxValue = std::numeric_limits<int64_t>::max();
  } else if constexpr (std::is_integral_v<V>) {
    p.kind = PropKind::Integer;
    p.minValue = static_cast<int64_t>(std::numeric_limits<V>::min());
    p.maxValue = static_cast<int64_t>(std::numeric_limits<V>::max());
  } else if constexpr (std::is_floating_point_v<V>) {
    p.kind = PropKind::Float;
  } else {
    static_assert(!sizeof(V), "use WideStr, AnsiStr or Object for this property");
  }
}

template <typename V>
PropValue ToValue(const V& v) {
  if constexpr (std::is_same_v<V, bool>)
    return PropValue{int64_t{v ? 1 : 0}};
  else if constexpr (std::is_enum_v<V>)
    return PropValue{static_cast<int64_t>(v)};
  else if constexpr (IsTSet<V>::value)
    return PropValue{static_cast<int64_t>(v.Mask())};
  else if constexpr (std::is_integral_v<V>)
    return PropValue{static_cast<int64_t>(v)};
  else if constexpr (std::is_floating_point_v<V>)
    return PropValue{static_cast<double>(v)};
  else
    return PropValue{std::string(v)};
}

template <typename V>
V FromValue(const PropValue& pv) {
  if constexpr (std::is_same_v<V, std::string>) {
    if (auto s = std::get_if<std::string>(&pv)) return *s;
    return {};
  } else {
    int64_t i = 0;
    double d = 0;
    if (auto pi = std::get_if<int64_t>(&pv)) {
      i = *pi;
      d = static_cast<double>(i);
    } else if (auto pd = std::get_if<double>(&pv)) {
      d = *pd;
      // Converting a double that no int64_t can hold is undefined.
      if (d >= -9.2e18 && d <= 9.2e18) i = static_cast<int64_t>(d);
    }
    if constexpr (std::is_same_v<V, bool>)
      return i != 0;
    else if constexpr (std::is_enum_v<V>)
      return static_cast<V>(i);
    else if constexpr (IsTSet<V>::value)
      return V::FromMask(static_cast<uint64_t>(i));
    else if constexpr (std::is_integral_v<V>)
      return static_cast<V>(i);
    else
      return static_cast<V>(d);
  }
}

template <typename M>
auto* ObjectPtr(M& member) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<M>>)
    return member;
  else if constexpr (requires { member.get(); })
    return member.get();
  else
    return &member;
}

}  // namespace detail

// Builds the description of class T (derived from Base, or void for a root).
template <typename T, typename Base = void>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string name, ObjectKind kind = ObjectKind::Plain)
      : name_(std::move(name)), kind_(kind) {}

  // A scalar data member: readable and writable.
  template <typename V>
  ClassBuilder& Prop(std::string name, V T::*member) {
    PropInfo p = Start(std::move(name));
    detail::Describe<V>(p);
    p.getter = [member](const TPersistent& o) {
      return detail::ToValue(static_cast<const T&>(o).*member);
    };
    p.setter = [member](TPersistent& o, const PropValue& v) {
      static_cast<T&>(o).*member = detail::FromValue<V>(v);
    };
    return Add(std::move(p));
  }

  // A 64-bit member stored as an ordinary integer (a file size): the text of
  // a stored file holds any number, so 64-bit values keep the format.
  ClassBuilder& Integer64(std::string name, int64_t T::*member) {
    Prop(std::move(name), member);
    props_.back().kind = PropKind::Integer;
    return *this;
  }

  // An integer data member of a subtype with a narrower range.
  template <typename V>
  ClassBuilder& Prop(std::string name, V T::*member, Range range) {
    Prop(std::move(name), member);
    props_.back().minValue = range.min;
    props_.back().maxValue = range.max;
    return *this;
  }

  // A property read through a getter and written through a setter (or
  // read-only without one).
  template <typename V>
  ClassBuilder& Prop(std::string name, V (T::*get)() const, void (T::*set)(V) = nullptr) {
    PropInfo p = Start(std::move(name));
    detail::Describe<std::remove_cvref_t<V>>(p);
    p.getter = [get](const TPersistent& o) { return detail::ToValue((static_cast<const T&>(o).*get)()); };
    if (set)
      p.setter = [set](TPersistent& o, const PropValue& v) {
        (static_cast<T&>(o).*set)(detail::FromValue<std::remove_cvref_t<V>>(v));
      };
    return Add(std::move(p));
  }

  ClassBuilder& WideStr(std::string name, std::string T::*member) {
    return Str(std::move(name), member, PropKind::WString);
  }
  ClassBuilder& AnsiStr(std::string name, std::string T::*member) {
    return Str(std::move(name), member, PropKind::String);
  }
  ClassBuilder& WideStr(std::string name, std::string (T::*get)() const,
                        void (T::*set)(const std::string&) = nullptr) {
    PropInfo p = Start(std::move(name));
    p.kind = PropKind::WString;
    p.getter = [get](const TPersistent& o) { return PropValue{(static_cast<const T&>(o).*get)()}; };
    if (set)
      p.setter = [set](TPersistent& o, const PropValue& v) {
        (static_cast<T&>(o).*set)(detail::FromValue<std::string>(v));
      };
    return Add(std::move(p));
  }

  // An object held by a data member (the object itself, a unique_ptr or a
  // pointer). The reference is read-only: readers fill the object in place.
  template <typename M>
  ClassBuilder& Object(std::string name, M T::*member) {
    PropInfo p = Start(std::move(name));
    p.kind = PropKind::Object;
    using Held = std::remove_cvref_t<decltype(*detail::ObjectPtr(std::declval<M&>()))>;
    p.objectClass = &Held::StaticClassInfo();
    p.getter = [member](const TPersistent& o) {
      auto& self = const_cast<T&>(static_cast<const T&>(o));
      return PropValue{static_cast<TPersistent*>(detail::ObjectPtr(self.*member))};
    };
    return Add(std::move(p));
  }

  // Marks the last property as not stored.
  ClassBuilder& NotStored() {
    props_.back().stored = false;
    return *this;
  }

  ClassInfo Build() {
    std::function<std::unique_ptr<TPersistent>()> factory;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      factory = [] { return std::unique_ptr<TPersistent>(new T()); };
    return ClassInfo(std::move(name_), detail::ParentInfo<Base>(), std::move(props_),
                     kind_ == ObjectKind::Plain && detail::ParentInfo<Base>()
                         ? detail::ParentInfo<Base>()->Kind()
                         : kind_,
                     std::move(factory));
  }

 private:
  PropInfo Start(std::string name) {
    PropInfo p;
    p.name = std::move(name);
    return p;
  }
  ClassBuilder& Add(PropInfo p) {
    props_.push_back(std::move(p));
    return *this;
  }
  ClassBuilder& Str(std::string name, std::string T::*member, PropKind kind) {
    PropInfo p = Start(std::move(name));
    p.kind = kind;
    p.getter = [member](const TPersistent& o) { return PropValue{static_cast<const T&>(o).*member}; };
    p.setter = [member](TPersistent& o, const PropValue& v) {
      static_cast<T&>(o).*member = detail::FromValue<std::string>(v);
    };
    return Add(std::move(p));
  }

  std::string name_;
  ObjectKind kind_;
  std::vector<PropInfo> props_;
};

// Copies every property that both objects publish under the same name and
// that is readable on the source and writable on the target. Objects are
// not copied (their references are read-only).
void AssignPublishedProperties(TPersistent& target, const TPersistent& source);

}  // namespace pellucid::core
