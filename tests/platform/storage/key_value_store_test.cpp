// The semantics every store shares, run against the memory store and the SQLite store alike, so the
// fallback can never quietly behave differently from the real thing.
#include "platform/storage/key_value_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/sqlite_store.h"
#include "platform/storage/storage_test_util.h"

namespace nl {
namespace {

using storetest::TempFolder;

// Runs one set of typed tests against two kinds of store. A kind supplies Open and kPersists; the
// fixture opens its store in a fresh temporary folder, and Reopen consults kPersists to decide
// whether closing and opening again makes sense. Several tests push the Entries table through Set
// and check it with ExpectHolds, which reads a key through all three typed getters. TearDown
// destroys the store before it counts logged errors, so trouble while closing fails the test as
// well.
struct MemoryStoreKind {
    static constexpr bool kPersists = false;
    // The folder is ignored; the parameter is there so the fixture can call Kind::Open the same
    // way for both kinds.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path&) {
        return std::make_unique<MemoryStore>();
    }
};

struct SqliteStoreKind {
    static constexpr bool kPersists = true;
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& folder) {
        auto store = SqliteStore::Open(StoreFileIn(folder));
        // A store that fell back to memory still answers reads and writes, so without this check
        // the SQLite run could pass many tests without touching a file.
        EXPECT_FALSE(store->inMemoryFallback());
        return store;
    }
};

struct KindNames {
    template <typename T>
    static std::string GetName(int) {
        // The index gtest passes in is not needed, as the type alone picks the name shown in the
        // test output.
        return std::is_same_v<T, MemoryStoreKind> ? "MemoryStore" : "SqliteStore";
    }
};

using Value = std::variant<int32_t, float, std::string>;
struct Entry {
    std::string key;
    Value value;
};

// Defaults no stored value below equals, so "returned the default" can never be mistaken for a read.
constexpr int32_t kIntDefault = -424242;
// Exactly representable in binary (4242.5 is 8485 / 2), so comparing it with == is reliable.
constexpr float kFloatDefault = -4242.5f;
const std::string kStringDefault = "<default>";

const std::vector<Entry>& Entries() {
    using F = std::numeric_limits<float>;
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and the tests share one table. Strings that contain a NUL are given an explicit length,
    // since the plain literal constructor would stop at the NUL: "before\0after" is 6 + 1 + 5 = 12
    // bytes.
    static const std::vector<Entry> entries = {
        {"Currency", int32_t{1250}},
        {"IntMin", std::numeric_limits<int32_t>::min()},
        {"IntMax", std::numeric_limits<int32_t>::max()},
        {"Zero", int32_t{0}},
        {"MinusOne", int32_t{-1}},
        {"Volume", 0.1f},
        {"BestTime_Track1", 83.456f},
        {"Third", 1.0f / 3.0f},
        {"NegativeZero", -0.0f},
        {"Denormal", F::denorm_min()},
        {"FloatMax", F::max()},
        {"FloatLowest", F::lowest()},
        {"Infinity", F::infinity()},
        {"MinusInfinity", -F::infinity()},
        {"NotANumber", F::quiet_NaN()},
        {"PlayerName", std::string("Ace")},
        {"EmptyString", std::string()},
        {"", std::string("the empty key is a key like any other")},
        {"'; DROP TABLE entries; --", std::string("'); DELETE FROM entries; --")},
        {"quote\"s and 'apostrophes'", std::string("\"\"''\\")},
        {"?1 :key @key $key", std::string("%s%n%x")},
        {"Ünïcødé 🏁 日本語", std::string("Ñ 🚗💨 汉字")},
        {"line\nbreak\ttab\r", std::string("\x01\x02\x7f")},
        {std::string("\xff\xfe\xc3", 3),
         std::string("\xc3\x28\xa0\xa1")},  // not valid UTF-8: bytes are bytes
        {"EmbeddedNul", std::string("before\0after", 12)},
        {std::string("key\0with nul", 12), int32_t{7}},
        {"Long", std::string(10000, 'x') + "end"},
    };
    return entries;
}

bool SameFloat(float a, float b) {
    // NaN compares unequal even to itself, and its payload bits may vary, so two NaNs count as the
    // same whatever their bits. One NaN against a number is a mismatch.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);  // tells -0 from +0
}

// Picks the setter from the type the variant currently holds, and expects the store to acknowledge
// the write.
void Set(KeyValueStore& store, const std::string& key, const Value& value) {
    bool ok = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branches must be if constexpr: the lambda is compiled once per alternative, and
            // a plain if would also have to compile SetInt with a string.
            if constexpr (std::is_same_v<T, int32_t>) return store.SetInt(key, v);
            if constexpr (std::is_same_v<T, float>) return store.SetFloat(key, v);
            if constexpr (std::is_same_v<T, std::string>) return store.SetString(key, v);
        },
        value);
    EXPECT_TRUE(ok) << "setting " << key;
}

// The key reads back exactly through its own type's getter and as the default through the others.
void ExpectHolds(const KeyValueStore& store, const Entry& entry) {
    // The key is cut to 40 bytes to keep the trace of a failure readable.
    SCOPED_TRACE("key \"" + entry.key.substr(0, 40) + "\"");
    EXPECT_TRUE(store.HasKey(entry.key));
    const float f = store.GetFloat(entry.key, kFloatDefault);
    if (const auto* i = std::get_if<int32_t>(&entry.value)) {
        EXPECT_EQ(store.GetInt(entry.key, kIntDefault), *i);
    } else {
        // Asking for the wrong type must give the default, not a conversion. For "Volume" = 0.1f,
        // GetInt returns -424242, GetFloat returns 0.1f and GetString returns "<default>".
        EXPECT_EQ(store.GetInt(entry.key, kIntDefault), kIntDefault);
    }
    if (const auto* expected = std::get_if<float>(&entry.value)) {
        EXPECT_TRUE(SameFloat(f, *expected)) << f << " != " << *expected;
    } else {
        // The value is not a float, so the read at the top must have returned the default.
        EXPECT_TRUE(SameFloat(f, kFloatDefault)) << f;
    }
    if (const auto* s = std::get_if<std::string>(&entry.value)) {
        EXPECT_EQ(store.GetString(entry.key, kStringDefault), *s);
    } else {
        EXPECT_EQ(store.GetString(entry.key, kStringDefault), kStringDefault);
    }
}

template <typename Kind>
class KeyValueStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { store_ = Kind::Open(folder_.path()); }
    void TearDown() override {
        // Closed before the count, so that errors logged during closing are included.
        store_.reset();
        EXPECT_EQ(log_.Count(LogLevel::Error), 0u) << "a store operation logged an error";
    }
    // Closes and opens the store again where it persists; the memory store keeps going as it is.
    void Reopen() {
        if constexpr (Kind::kPersists) {
            // The old store has to go first. Assigning directly would run Open while the previous
            // store still had the file open, and the test would not see a true close and open.
            store_.reset();
            store_ = Kind::Open(folder_.path());
        }
    }
    KeyValueStore& store() { return *store_; }

    // Declared before the store, so it is destroyed after it and the folder outlives the open
    // file.
    TempFolder folder_;
    // A member, so it is already capturing when SetUp opens the store, and errors from opening are
    // counted too.
    LogCapture log_;
    std::unique_ptr<KeyValueStore> store_;
};

using StoreKinds = ::testing::Types<MemoryStoreKind, SqliteStoreKind>;
TYPED_TEST_SUITE(KeyValueStoreTest, StoreKinds, KindNames);

TYPED_TEST(KeyValueStoreTest, MissingKeysGiveTheDefault) {
    KeyValueStore& store = this->store();
    for (const Entry& entry : Entries()) {
        EXPECT_FALSE(store.HasKey(entry.key));
        EXPECT_EQ(store.GetInt(entry.key), 0);
        EXPECT_EQ(store.GetInt(entry.key, kIntDefault), kIntDefault);
        EXPECT_EQ(store.GetFloat(entry.key), 0.0f);
        EXPECT_EQ(store.GetFloat(entry.key, kFloatDefault), kFloatDefault);
        EXPECT_EQ(store.GetString(entry.key), "");
        EXPECT_EQ(store.GetString(entry.key, kStringDefault), kStringDefault);
    }
    // The lookups above must not have created any of the keys they asked for.
    EXPECT_TRUE(store.Keys().empty());
}

TYPED_TEST(KeyValueStoreTest, EveryValueReadsBackExactlyAndOnlyAsItsOwnType) {
    for (const Entry& entry : Entries()) Set(this->store(), entry.key, entry.value);

    std::vector<std::string> expectedKeys;
    for (const Entry& entry : Entries()) expectedKeys.push_back(entry.key);
    // std::string compares bytes as unsigned, so the empty key sorts first and the key starting
    // with 0xff sorts last.
    std::sort(expectedKeys.begin(), expectedKeys.end());  // byte order, as both stores promise

    // The first pass checks the live store, then Reopen runs, and the second pass checks what came
    // back from the file. For the memory store the second pass repeats the first.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopening");
        for (const Entry& entry : Entries()) ExpectHolds(this->store(), entry);
        EXPECT_EQ(this->store().Keys(), expectedKeys);
        this->Reopen();
    }
}

// Three first values times three second values give nine pairs, covering a change of type as well
// as a new value of the same type.
TYPED_TEST(KeyValueStoreTest, SettingAKeyAgainReplacesItsValueAndType) {
    const Value firsts[] = {int32_t{5}, 2.5f, std::string("five")};
    const Value seconds[] = {int32_t{-9}, -0.25f, std::string("nine")};
    for (const Value& first : firsts) {
        for (const Value& second : seconds) {
            SCOPED_TRACE("type " + std::to_string(first.index()) + " then " + std::to_string(second.index()));
            this->store().DeleteAll();
            Set(this->store(), "Slot", first);
            Set(this->store(), "Slot", second);
            this->Reopen();
            // With int 5 followed by float -0.25, GetFloat must give -0.25 and GetInt its default,
            // so the old 5 may not linger under the key.
            ExpectHolds(this->store(), {"Slot", second});
            EXPECT_EQ(this->store().Keys(), std::vector<std::string>{"Slot"});
        }
    }
}

TYPED_TEST(KeyValueStoreTest, DeleteKeyRemovesOnlyThatKey) {
    // This reference dangles after Reopen on the SQLite kind, which destroys the store. The checks
    // below therefore fetch a new one.
    KeyValueStore& before = this->store();
    before.SetInt("Currency", 300);
    before.SetFloat("Volume", 0.5f);
    before.SetString("", "empty");
    before.DeleteKey("Volume");
    before.DeleteKey("NeverWritten");  // harmless
    before.DeleteKey("");
    this->Reopen();

    KeyValueStore& store = this->store();
    EXPECT_FALSE(store.HasKey("Volume"));
    EXPECT_EQ(store.GetFloat("Volume", kFloatDefault), kFloatDefault);
    EXPECT_FALSE(store.HasKey(""));
    EXPECT_EQ(store.GetInt("Currency"), 300);
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"Currency"});

    EXPECT_TRUE(store.SetFloat("Volume", 0.75f));  // a deleted key can be written again
    EXPECT_EQ(store.GetFloat("Volume"), 0.75f);
}

TYPED_TEST(KeyValueStoreTest, DeleteAllEmptiesTheStoreAndItStaysUsable) {
    for (const Entry& entry : Entries()) Set(this->store(), entry.key, entry.value);
    this->store().DeleteAll();
    this->Reopen();
    for (const Entry& entry : Entries()) EXPECT_FALSE(this->store().HasKey(entry.key));
    EXPECT_TRUE(this->store().Keys().empty());

    EXPECT_TRUE(this->store().SetInt("Currency", 10));
    this->Reopen();
    EXPECT_EQ(this->store().GetInt("Currency"), 10);
    // One key in total: none of the deleted entries came back with the reopen.
    EXPECT_EQ(this->store().Keys().size(), 1u);
}

// A default-constructed string_view has no data pointer at all; it is still the empty key / value.
TYPED_TEST(KeyValueStoreTest, DefaultConstructedViewsAreTheEmptyKeyAndTheEmptyString) {
    EXPECT_TRUE(this->store().SetString(std::string_view{}, std::string_view{}));
    this->Reopen();
    EXPECT_TRUE(this->store().HasKey(""));
    EXPECT_EQ(this->store().GetString("", kStringDefault), "");
    // Writes an int over the string stored above, so a null view and "" must name the same key;
    // otherwise Keys would list two.
    EXPECT_TRUE(this->store().SetInt(std::string_view{}, 3));
    EXPECT_EQ(this->store().GetInt(std::string_view{}), 3);
    EXPECT_EQ(this->store().Keys(), std::vector<std::string>{""});
}

TYPED_TEST(KeyValueStoreTest, SaveKeepsEveryValue) {
    for (const Entry& entry : Entries()) Set(this->store(), entry.key, entry.value);
    EXPECT_TRUE(this->store().Save());
    EXPECT_TRUE(this->store().Save());  // twice in a row is fine
    this->Reopen();
    for (const Entry& entry : Entries()) ExpectHolds(this->store(), entry);
}

}  // namespace
}  // namespace nl
