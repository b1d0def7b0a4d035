// The published schema of collection.txt names exactly the keys the writer
// and the reader spell (document/keys.h), in their order, each required:
// a key renamed in one place and not the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/keys.h"
#include "json_reference.h"

namespace {

const reference::Value* member(const reference::Value& object, std::string_view key) {
    for (std::size_t i = 0; i < object.keys.size(); ++i) {
        if (object.keys[i] == key) return &object.elements[i];
    }
    return nullptr;
}

// The names of an object schema's "properties", in order, and its "required".
void expectKeys(const reference::Value& schema, std::span<const std::string_view> keys, const char* where) {
    SCOPED_TRACE(where);
    const reference::Value* properties = member(schema, "properties");
    const reference::Value* required = member(schema, "required");
    ASSERT_NE(properties, nullptr);
    ASSERT_NE(required, nullptr);
    ASSERT_EQ(properties->keys.size(), keys.size());
    ASSERT_EQ(required->elements.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(properties->keys[i], keys[i]);
        EXPECT_EQ(required->elements[i].text, keys[i]);
    }
    const reference::Value* closed = member(schema, "additionalProperties");
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->kind, reference::Value::Kind::Bool);
}

TEST(DocumentKeys, TheSchemaNamesTheKeysTheCodeSpells) {
    std::ifstream in(SCHEMA_PATH, std::ios::binary);
    // A build for another system (Wine) sees the source tree elsewhere.
    if (!in) GTEST_SKIP() << "no schema at " << SCHEMA_PATH;
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = reference::ParseJson(text.str());
    ASSERT_TRUE(parsed.has_value() && parsed->has_value());
    const reference::Value& schema = **parsed;
    expectKeys(schema, document::kDocumentKeys, "the document");
    const reference::Value* hostinfo = member(*member(schema, "properties"), document::kHostinfoValue);
    ASSERT_NE(hostinfo, nullptr);
    expectKeys(*hostinfo, document::kHostinfoKeys, document::kHostinfoValue.data());
    const reference::Value* adapter = member(*member(schema, "$defs"), "adapter");
    ASSERT_NE(adapter, nullptr);
    expectKeys(*adapter, document::kAdapterKeys, "an adapter");
}

}  // namespace
