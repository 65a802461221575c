#include "CompactJsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

// A value of every kind, nested, with texts over every byte.
Json::Value randomValue(std::mt19937& random, int depth)
{
    switch (random() % (depth > 3 ? 6 : 8)) {
    case 0:
        return Json::Value();
    case 1:
        return Json::Value(random() % 2 == 0);
    case 2:
        return Json::Value(
            static_cast<Json::Int64>(static_cast<Json::Int64>(random()) - (Json::Int64{1} << 31)));
    case 3:
        return Json::Value(static_cast<Json::UInt64>(random()) << 32);
    case 4: {
        const double values[] = {
            0.0,         -0.0, 1.5,           -2.5e-300,
            1e300,       0.1,  123456789.125, std::numeric_limits<double>::infinity(),
            std::nan("")};
        return Json::Value(values[random() % std::size(values)]);
    }
    case 5: {
        std::string text(random() % 40, '\0');
        for (char& c : text) {
            c = static_cast<char>(random() % 256);
        }
        return Json::Value(text.data(), text.data() + text.size());
    }
    case 6: {
        Json::Value array(Json::arrayValue);
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            array.append(randomValue(random, depth + 1));
        }
        return array;
    }
    default: {
        Json::Value object(Json::objectValue);
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            std::string name(random() % 5, '\0');
            for (char& c : name) {
                c = static_cast<char>(random() % 256);
            }
            object[name] = randomValue(random, depth + 1);
        }
        return object;
    }
    }
}

} // namespace

TEST(CompactJsonWriter, WritesTheBytesOfTheLibrarysWriter)
{
    Json::Value fixed(Json::objectValue);
    fixed["eventData"] = Json::Value(Json::objectValue);
    fixed["eventData"]["empty"] = Json::Value(Json::arrayValue);
    fixed["eventData"]["nothing"] = Json::Value(Json::objectValue);
    fixed["eventData"]["text"] = Json::Value(Json::stringValue);
    fixed["eventName"] = "sendHttpPostRequest";
    EXPECT_EQ(CompactJsonWriter::write(fixed), CompactJsonWriter::writeWithLibrary(fixed));

    std::mt19937 random(46);
    for (int i = 0; i < 500; ++i) {
        const Json::Value value = randomValue(random, 0);
        ASSERT_EQ(CompactJsonWriter::write(value), CompactJsonWriter::writeWithLibrary(value)) << i;
    }
}

TEST(CompactJsonWriter, QuotesEveryByteAsTheLibraryDoes)
{
    for (int byte = 0; byte < 256; ++byte) {
        // Long enough for the scans that pass over whole words.
        const std::string run(9, static_cast<char>(byte));
        const std::string text = run + "ab" + run + "0123456789abcdef" + run;
        std::string quoted;
        CompactJsonWriter::appendQuoted(quoted, text);
        EXPECT_EQ(quoted, CompactJsonWriter::writeWithLibrary(Json::Value(text))) << byte;
        EXPECT_EQ(quoted.size(), CompactJsonWriter::quotedLength(text)) << byte;
    }
}
