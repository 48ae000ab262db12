// Encoding fields back to JSON: every codec writes a value as a file would hold it, so a file read
// and encoded again gives the same values; references write paths and names, empty ones null;
// an enum value without a name writes its number; floats write their shortest decimal.
#include <gtest/gtest.h>

#include <string>

#include "DataTestSupport.h"

namespace data_test {
namespace {

class FieldEncodeTest : public DataTest {
 protected:
  // The encoded fields of the first component of type T on the entity at `path`, as plain JSON.
  template <class T>
  nlohmann::json Encoded(const std::string& path) {
    const T* c = Find(path)->Get<T>();
    const eng::ClassInfo* info = engine->Types().Find(typeid(T));
    EXPECT_NE(info, nullptr);
    const eng::WriteContext ctx = engine->Types().MakeWriteContext();
    return nlohmann::json::parse(
        engine->Types().EncodeFields(*info, static_cast<const void*>(static_cast<const eng::Component*>(c)), ctx).dump());
  }
};

TEST_F(FieldEncodeTest, AFileReadAndEncodedAgainGivesBackEveryValue) {
  const nlohmann::json fields = nlohmann::json::parse(R"({
      "flag": true, "count": -42, "speed": 0.1, "title": "héllo ✓", "spot": [1.5, -2.0], "offset": [1.0, 2.0, 3.0],
      "other": "/Q", "peer": "/Q", "label": "/Q", "base": "/B", "asset": "Gem", "spawn": null,
      "counts": [3, 1, 2], "others": ["/Q", "/B"], "modes": ["Jump", "Run", "Walk"],
      "stages": [{"lives": 1, "title": "a", "mode": "Walk", "range": {"min": 0.0, "max": 0.0}, "weights": []}],
      "mode": "Jump",
      "stage": {"lives": 3, "title": "one", "mode": "Run", "range": {"min": -1.0, "max": 2.5}, "weights": [0.25, 1.0]},
      "tint": "#ff000080"})");
  nlohmann::json probe = fields;
  probe["type"] = "Probe";
  data.Write("assets/Gem.json", R"({"type": "ProbeAsset", "amount": 1})");
  data.WriteBuildList({"Scene"});
  data.WriteScene("Scene", R"({"entities": [{"name": "P", "components": [)" + probe.dump() + R"(]},
      {"name": "Q", "components": [{"type": "Probe"}, {"type": "Label"}]},
      {"name": "B", "components": [{"type": "DerivedProbe", "baseValue": 4, "ownValue": 5}]}]})");
  StartWithProbes();
  ASSERT_FALSE(Load("Scene").Failed()) << ::testing::PrintToString(log.Errors());

  const nlohmann::json encoded = Encoded<Probe>("/P");
  for (auto it = fields.begin(); it != fields.end(); ++it) EXPECT_EQ(encoded[it.key()], it.value()) << it.key();
  EXPECT_EQ(encoded.size(), fields.size());
  // Inherited fields come with the class's own.
  EXPECT_EQ(Encoded<DerivedProbe>("/B"), nlohmann::json::parse(R"({"baseValue": 4, "ownValue": 5})"));
}

TEST_F(FieldEncodeTest, EmptyReferencesWriteNullAndAnUnnamedEnumValueItsNumber) {
  data.WriteBuildList({"Scene"});
  data.WriteScene("Scene", R"({"entities": [{"name": "P", "components": [{"type": "Probe"}]}]})");
  StartWithProbes();
  ASSERT_FALSE(Load("Scene").Failed());
  Probe* p = Find("/P")->Get<Probe>();
  p->mode = static_cast<ProbeMode>(3);
  p->speed = std::numeric_limits<float>::infinity();
  eng::Entity* gone = engine->CreateEntity("Gone");
  p->other = gone;
  engine->Destroy(gone);
  Frames(1);

  const nlohmann::json encoded = Encoded<Probe>("/P");
  EXPECT_EQ(encoded["mode"], 3);
  EXPECT_TRUE(encoded["speed"].is_null());
  for (const char* ref : {"other", "peer", "label", "base", "asset", "spawn"}) EXPECT_TRUE(encoded[ref].is_null()) << ref;
  EXPECT_EQ(encoded["counts"], nlohmann::json::array());
}

}  // namespace
}  // namespace data_test
