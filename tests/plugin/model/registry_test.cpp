// One body over every registered model class: a new object's dictionary
// holds exactly its (light) field list minus absent values, and decoding it
// gives an equal object with the same encoded fields. Classes added to the
// registry join this test without a line here.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "plugin/model/decoder.h"

namespace zelto {
namespace {

std::set<std::string> storedKeys(const rt::Value& d) {
  std::set<std::string> out;
  for (const auto& [k, v] : d.dict()) out.insert(k);
  return out;
}

std::set<std::string> presentFields(const TDModel& object, const std::vector<std::string>& names) {
  std::set<std::string> out = {"model_version", "model_class"};
  for (const auto& name : names)
    if (!object.valueForKey(name).isNull()) out.insert(name);
  return out;
}

// Component states are found by name, so a new one has no model ID.
bool newObjectHasNoID(const ModelClass& cls) { return cls.name() == "TDModelViewState"; }

// Classes whose new object equals only itself: a new frame's four numbers
// are absent, and an absent number equals nothing; a new event listener has
// no target, and a listener without a target equals no other; a new app
// has no cloud ID, and an app without one equals no other; a new component
// state has no model ID, and a state without one equals no other. For them
// a decoded object must carry the same encoded
// fields; their equality is tested with their own edge cases.
bool newObjectEqualsOnlyItself(const ModelClass& cls) {
  return cls.name() == "TDModelFrame" || cls.name() == "TDModelEventListener" || cls.name() == "TDModelApp" ||
         newObjectHasNoID(cls);
}

class RegisteredModelClass : public ::testing::TestWithParam<const ModelClass*> {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

TEST_P(RegisteredModelClass, ResolvesByItsNameAndMakesObjectsOfItself) {
  const ModelClass& cls = *GetParam();
  EXPECT_EQ(TDModelDecoder::sharedInstance()->classForModelClassName(cls.name()), &cls);
  EXPECT_TRUE(cls.isSubclassOf(TDModel::modelClass()));
  ModelPtr object = cls.make();
  ASSERT_TRUE(object);
  EXPECT_EQ(&object->model(), &cls);
  if (newObjectHasNoID(cls))
    EXPECT_EQ(object->modelID, "");
  else
    EXPECT_EQ(object->modelID.rfind(cls.beautyIDPrefix() + "_", 0), 0u) << object->modelID;
  for (const auto& name : cls.fieldNames()) EXPECT_TRUE(cls.field(name)) << name;
  // The light list is drawn from the full list, in its order.
  std::vector<std::string> light = object->lightFieldNames();
  auto at = cls.fieldNames().begin();
  for (const auto& name : light) {
    at = std::find(at, cls.fieldNames().end(), name);
    EXPECT_NE(at, cls.fieldNames().end()) << name;
  }
}

TEST_P(RegisteredModelClass, NewObjectEncodesExactlyItsPresentFields) {
  ModelPtr object = GetParam()->make();
  rt::Value light = object->toDictionary();
  EXPECT_EQ(storedKeys(light), presentFields(*object, object->lightFieldNames()));
  EXPECT_EQ(light["model_class"], rt::Value(GetParam()->name()));
  EXPECT_EQ(light["model_version"], rt::Value(0.1));
  rt::Value all = object->toDictionaryWithAllFields();
  EXPECT_EQ(storedKeys(all), presentFields(*object, object->fieldNames()));
}

TEST_P(RegisteredModelClass, DecodingTheDictionaryGivesAnEqualObject) {
  ModelPtr object = GetParam()->make();
  for (const rt::Value& dictionary : {object->toDictionary(), object->toDictionaryWithAllFields()}) {
    ModelPtr decoded = TDModelDecoder::modelObjectFromDictionary(dictionary);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(&decoded->model(), GetParam());
    const bool equal = !newObjectEqualsOnlyItself(*GetParam());
    EXPECT_EQ(decoded->isEqual(*object), equal);
    EXPECT_EQ(object->isEqual(*decoded), equal);
    EXPECT_EQ(decoded->hash(), object->hash());
    EXPECT_EQ(decoded->modelID, object->modelID);
    EXPECT_EQ(decoded->toDictionary(), object->toDictionary());
  }
  ModelPtr copy = object->copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->isEqual(*object), !newObjectEqualsOnlyItself(*GetParam()));
  EXPECT_EQ(copy->toDictionaryWithAllFields(), object->toDictionaryWithAllFields());
}

TEST_P(RegisteredModelClass, EveryObjectEqualsItself) {
  ModelPtr object = GetParam()->make();
  EXPECT_TRUE(object->isEqual(*object));
  object->modelID.clear();  // even without an ID
  EXPECT_TRUE(object->isEqual(*object));
  EXPECT_EQ(object->hash(), object->hash());
  std::vector<ModelPtr> list = {GetParam()->make(), object};
  auto found = std::find_if(list.begin(), list.end(), [&](const ModelPtr& m) { return m->isEqual(*object); });
  EXPECT_NE(found, list.end());
}

INSTANTIATE_TEST_SUITE_P(Registry, RegisteredModelClass, ::testing::ValuesIn(TDModelDecoder::registeredClasses()),
                         [](const ::testing::TestParamInfo<const ModelClass*>& info) { return info.param->name(); });

}  // namespace
}  // namespace zelto
