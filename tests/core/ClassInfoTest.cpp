/*
 * Declares two small persistent classes, describes their fields with ClassBuilder, and checks what
 * the resulting ClassInfo reports: property order and kinds, generic reading and assigning,
 * conversion to and from text, and creating an object by class name through the registry.
 * TDerived's builder names TBase as its base, so its property list begins with TBase's properties.
 * AssignPublishedProperties, SetPropertyText and CreateInstance all work from these
 * StaticClassInfo() descriptions rather than touching the fields directly.
 */
#include "core/ClassInfo.h"

#include <gtest/gtest.h>

#include "core/ClassRegistry.h"
#include "core/PropertyText.h"
#include "core/StringList.h"

namespace pellucid::core {

enum TColour : uint8_t { coRed, coGreen, coBlue };

}  // namespace pellucid::core

// The names are given in enumerator order, so index 2 maps to "coBlue", as the first test reads
// back through NameOf(2).
PELLUCID_ENUM_TYPE(pellucid::core::TColour, "coRed", "coGreen", "coBlue")

namespace pellucid::core {
namespace {

class TBase : public TPersistent {
  PELLUCID_PERSISTENT
 public:
  int32_t Count = 0;
  std::string Caption;
  std::string Hidden = "base";
};

class TDerived : public TBase {
  PELLUCID_PERSISTENT
 public:
  TColour Colour = coRed;
  TSet<TColour> Colours;
  double Ratio = 0;
  uint8_t Small = 0;
  TStringList Names;
  // This field is redeclared here and in the builder. The property list still holds a single
  // "Hidden", at TBase's position, and that property is bound to this field, so TBase::Hidden is
  // left untouched.
  std::string Hidden = "derived";
  // This is read through the "Twice" property, which is bound to this const getter and has no
  // setter. That makes the property read-only, and the NotStored that follows it in the builder
  // marks it as not stored.
  int32_t Twice() const { return Count * 2; }
};

const ClassInfo& TBase::StaticClassInfo() {
  // A function-local static is built once, on the first call, and later calls return the same
  // object. That is why the registry test can compare ClassInfo addresses.
  static const ClassInfo info = ClassBuilder<TBase>("TBase")
                                    .Prop("Count", &TBase::Count)
                                    .WideStr("Caption", &TBase::Caption)
                                    .WideStr("Hidden", &TBase::Hidden)
                                    .Build();
  return info;
}

const ClassInfo& TDerived::StaticClassInfo() {
  // TBase is named as the base, so its properties come first in the list. Range(1, 9) on Small
  // sets the bounds that SetPropertyText checks, which is why "0" is rejected below.
  static const ClassInfo info = ClassBuilder<TDerived, TBase>("TDerived")
                                    .Prop("Colour", &TDerived::Colour)
                                    .Prop("Colours", &TDerived::Colours)
                                    .Prop("Ratio", &TDerived::Ratio)
                                    .Prop("Small", &TDerived::Small, Range(1, 9))
                                    .Object("Names", &TDerived::Names)
                                    .WideStr("Hidden", &TDerived::Hidden)
                                    .Prop("Twice", &TDerived::Twice)
                                    .NotStored()
                                    .Build();
  return info;
}

TEST(ClassInfo, DescribesPropertiesInDeclarationOrder) {
  const ClassInfo& info = TDerived::StaticClassInfo();
  std::vector<std::string> names;
  for (const PropInfo* p : info.Properties()) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Caption", "Hidden", "Colour", "Colours",
                                              "Ratio", "Small", "Names", "Twice"}));
  // Property lookup ignores case, so "colour" finds "Colour".
  EXPECT_EQ(info.FindProperty("colour")->kind, PropKind::Enumeration);
  EXPECT_EQ(info.FindProperty("Colours")->kind, PropKind::Set);
  EXPECT_EQ(info.FindProperty("Colours")->enumType->NameOf(2), "coBlue");
  EXPECT_EQ(info.FindProperty("Ratio")->kind, PropKind::Float);
  EXPECT_EQ(info.FindProperty("Small")->maxValue, 9);
  EXPECT_EQ(info.FindProperty("Names")->GetObjectKind(), ObjectKind::StringList);
  EXPECT_FALSE(info.FindProperty("Twice")->Writable());
  EXPECT_FALSE(info.FindProperty("Twice")->stored);
  EXPECT_TRUE(info.InheritsFrom(TBase::StaticClassInfo()));
  EXPECT_FALSE(TBase::StaticClassInfo().InheritsFrom(info));
}

TEST(ClassInfo, GenericAccessAndAssign) {
  TDerived a;
  a.Count = 21;
  a.Caption = "caption";
  a.Colour = coBlue;
  a.Colours = {coRed, coBlue};
  a.Ratio = 2.5;
  a.Hidden = "mine";
  const ClassInfo& info = a.GetClassInfo();
  // Twice is computed on each read: 21 * 2 = 42.
  EXPECT_EQ(std::get<int64_t>(info.FindProperty("Twice")->Get(a)), 42);
  // A set comes back as an int64 bit mask by ordinal: coRed (0) gives 1 and coBlue (2) gives 4, so
  // the total is 5.
  EXPECT_EQ(std::get<int64_t>(info.FindProperty("Colours")->Get(a)), 5);
  EXPECT_EQ(info.FindProperty("Names")->GetObject(a), &a.Names);

  TDerived b;
  AssignPublishedProperties(b, a);
  EXPECT_EQ(b.Count, 21);
  EXPECT_EQ(b.Caption, "caption");
  EXPECT_EQ(b.Colour, coBlue);
  EXPECT_EQ(b.Colours, a.Colours);
  EXPECT_EQ(b.Ratio, 2.5);
  EXPECT_EQ(b.Hidden, "mine");
  EXPECT_EQ(b.TBase::Hidden, "base");  // the redeclared property hides the base field
}

TEST(ClassInfo, PropertyText) {
  TDerived d;
  // Brackets and blanks are accepted on input, but GetPropertyText writes neither.
  SetPropertyText(d, "Colours", "[coGreen, coBlue]");
  EXPECT_EQ(GetPropertyText(d, "Colours"), "coGreen,coBlue");
  SetPropertyText(d, "Colours", "");
  EXPECT_TRUE(d.Colours.Empty());
  SetPropertyText(d, "Ratio", "0.25");
  EXPECT_EQ(d.Ratio, 0.25);
  SetPropertyText(d, "Names", "a,\"b c\"");
  EXPECT_EQ(d.Names.Count(), 2);
  EXPECT_THROW(SetPropertyText(d, "Small", "0"), EPropertyError);
  EXPECT_THROW(SetPropertyText(d, "Twice", "4"), EPropertyError);
  // A comma is not taken as a decimal separator, so "1,5" fails instead of giving 1.5.
  EXPECT_THROW(SetPropertyText(d, "Ratio", "1,5"), EPropertyError);
}

TEST(ClassRegistry, CreatesRegisteredClassesByName) {
  // Registering the same class a second time is accepted.
  RegisterClass(TDerived::StaticClassInfo());
  RegisterClass(TDerived::StaticClassInfo());
  // Lookup by class name ignores case. An unknown or empty name gives nullptr instead of throwing.
  auto obj = CreateInstance("tderived");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(&obj->GetClassInfo(), &TDerived::StaticClassInfo());
  EXPECT_EQ(CreateInstance("TUnknown"), nullptr);
  EXPECT_EQ(CreateInstance(""), nullptr);
}

}  // namespace
}  // namespace pellucid::core
