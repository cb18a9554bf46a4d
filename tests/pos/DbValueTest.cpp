#include <gtest/gtest.h>

#include "pos/DbValue.h"

namespace od {
namespace {

TEST(DbValue, ReadsAsString) {
    struct Case {
        const char* name;
        DbValue value;
        std::string expected;
    } cases[] = {
        {"null is empty", DbValue(), ""},
        {"integer", DbValue::Int(-42), "-42"},
        {"money has four decimals", DbValue::Money(Currency::FromRaw(125'000)), "12.5000"},
        {"negative money", DbValue::Money(Currency::FromRaw(-5'000)), "-0.5000"},
        {"date-time in ISO form", DbValue::Date(EncodeDateTime(2024, 3, 9, 14, 5, 7)), "2024-03-09T14:05:07"},
        {"boolean true", DbValue::Bool(true), "1"},
        {"boolean false", DbValue::Bool(false), "0"},
        {"float without noise", DbValue::Float(0.1), "0.1"},
        {"whole float", DbValue::Float(3.0), "3"},
        {"text as is", DbValue::Text("Çiğ köfte"), "Çiğ köfte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsString(), c.expected);
    }
}

TEST(DbValue, ReadsAsInt) {
    struct Case {
        const char* name;
        DbValue value;
        std::int64_t expected;
    } cases[] = {
        {"null is zero", DbValue(), 0},
        {"numeric text", DbValue::Text("12"), 12},
        {"text with spaces and sign", DbValue::Text(" -7 "), -7},
        {"decimal text rounds", DbValue::Text("2,6"), 3},
        {"float rounds half away", DbValue::Float(2.5), 3},
        {"money rounds half away", DbValue::Money(Currency::FromRaw(-25'000)), -3},
        {"money below half", DbValue::Money(Currency::FromRaw(24'999)), 2},
        {"boolean", DbValue::Bool(true), 1},
        {"big integer kept", DbValue::Int(9'000'000'000'000LL), 9'000'000'000'000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsInt(), c.expected);
    }
}

TEST(DbValue, ReadsAsCurrency) {
    struct Case {
        const char* name;
        DbValue value;
        std::int64_t expectedRaw;
    } cases[] = {
        {"null is zero", DbValue(), 0},
        {"float rounds to ten-thousandths", DbValue::Float(0.12345), 1'235},
        {"float from a binary fraction", DbValue::Float(19.99), 199'900},
        {"integer units", DbValue::Int(3), 30'000},
        {"text with comma", DbValue::Text("12,50"), 125'000},
        {"text in exponent form", DbValue::Text("1.5E+2"), 1'500'000},
        {"money as is", DbValue::Money(Currency::FromRaw(7)), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsCurrency().Raw(), c.expectedRaw);
    }
}

TEST(DbValue, ReadsAsBool) {
    struct Case {
        const char* name;
        DbValue value;
        bool expected;
    } cases[] = {
        {"null", DbValue(), false},
        {"text one", DbValue::Text("1"), true},
        {"text zero", DbValue::Text("0"), false},
        {"text true any case", DbValue::Text("True"), true},
        {"text false", DbValue::Text("false"), false},
        {"empty text", DbValue::Text(""), false},
        {"non-zero integer", DbValue::Int(-1), true},
        {"zero money", DbValue::Money(Currency()), false},
        {"float", DbValue::Float(0.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.AsBool(), c.expected);
    }
}

TEST(DbValue, ReadsAsDateTime) {
    const TDateTime when = EncodeDateTime(2023, 12, 31, 23, 59, 0);
    EXPECT_DOUBLE_EQ(DbValue::Text("2023-12-31T23:59:00").AsDateTime(), when);
    EXPECT_DOUBLE_EQ(DbValue::Text("31.12.2023 23:59:00").AsDateTime(), when);
    EXPECT_DOUBLE_EQ(DbValue::Float(when).AsDateTime(), when);
    EXPECT_DOUBLE_EQ(DbValue().AsDateTime(), 0.0);
}

TEST(DbValue, UnreadableValuesThrow) {
    struct Case {
        const char* name;
        DbValue value;
        void (*read)(const DbValue&);
    } cases[] = {
        {"letters as int", DbValue::Text("abc"), [](const DbValue& v) { (void)v.AsInt(); }},
        {"number with trailing letters", DbValue::Text("12x"), [](const DbValue& v) { (void)v.AsInt(); }},
        {"letters as float", DbValue::Text("abc"), [](const DbValue& v) { (void)v.AsFloat(); }},
        {"letters as money", DbValue::Text("12 TL"), [](const DbValue& v) { (void)v.AsCurrency(); }},
        {"letters as bool", DbValue::Text("belki"), [](const DbValue& v) { (void)v.AsBool(); }},
        {"letters as date", DbValue::Text("yarın"), [](const DbValue& v) { (void)v.AsDateTime(); }},
        {"huge float as int", DbValue::Float(1e30), [](const DbValue& v) { (void)v.AsInt(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(c.value), DbError);
    }
}

TEST(DbValue, EqualityComparesKindAndValue) {
    EXPECT_EQ(DbValue::Int(1), DbValue::Int(1));
    EXPECT_NE(DbValue::Int(1), DbValue::Bool(true));
    EXPECT_NE(DbValue::Text("1"), DbValue::Int(1));
    EXPECT_EQ(DbValue(), DbValue());
    EXPECT_NE(DbValue::Money(Currency::FromUnits(1)), DbValue::Money(Currency::FromRaw(10'001)));
}

}  // namespace
}  // namespace od
