/*
 * Covers two things a component does: owning other components, and being stored in a stream with
 * its properties, binary data and children. WriteComponent writes a tree, and ReadComponent fills
 * a tree that must already exist, finding the children by name. TCarrier supplies both directions
 * for its properties and counts destructor and Loaded calls, so the tests can see when objects die
 * and when loading ends. Between writing and reading, the stream has to be set back to its start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Classes.h"
#include "StreamBytes.h"

namespace {

enum class TShade : uint8_t { shLight, shMedium, shDark };

// A component with stored properties of every kind and a binary property
// "Data" that is written only when it holds bytes.
class TCarrier : public TComponent {
public:
    using TComponent::TComponent;
    // Counts over all carriers, so a test that checks the number sets it to 0 first.
    ~TCarrier() override { ++Destroyed; }
    std::string ClassName() const override { return "TCarrier"; }

    std::string About = "carrier";
    std::string FileName;
    int32_t Position = 0;
    bool Locked = false;
    TShade Shade = TShade::shLight;
    TMemoryStream Data;
    // Adds a property that ReadProperty does not know, so that reading the data back has to fail.
    bool WriteExtra = false;
    std::vector<std::string> SeenWhileLoading; // properties read while csLoading was set
    int LoadedCalls = 0;
    static int Destroyed;

    void WriteProperties(TWriter& w) override
    {
        // The order of these calls is the order of the values in the stream, and the round-trip
        // test expects them to be read in it.
        w.WriteStringProperty("About", About);
        w.WriteStringProperty("FileName", FileName);
        w.WriteIntegerProperty("Position", Position);
        w.WriteBooleanProperty("Locked", Locked);
        w.WriteIntegerProperty("Shade", static_cast<int32_t>(Shade));
        if (WriteExtra)
            w.WriteIntegerProperty("Extra", 1);
    }
    bool ReadProperty(const std::string& name, TReader& r) override
    {
        if (Loading())
            SeenWhileLoading.push_back(name);
        // Each branch has to read the type that WriteProperties wrote, since a different type byte
        // raises EReadError. Other names go to the base class, and one that nobody knows ends in
        // the same error.
        if (SameText(name, "About"))
            About = r.ReadString();
        else if (SameText(name, "FileName"))
            FileName = r.ReadString();
        else if (SameText(name, "Position"))
            Position = r.ReadInteger();
        else if (SameText(name, "Locked"))
            Locked = r.ReadBoolean();
        else if (SameText(name, "Shade"))
            Shade = static_cast<TShade>(r.ReadInteger());
        else
            return TComponent::ReadProperty(name, r);
        return true;
    }
    void DefineProperties(TFiler& filer) override
    {
        // The last argument decides whether the property is written at all. On reading,
        // LoadFromStream replaces what Data held.
        filer.DefineBinaryProperty(
            "Data", [this](TStream& s) { Data.LoadFromStream(s); },
            [this](TStream& s) { Data.SaveToStream(s); }, Data.Length() > 0);
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++LoadedCalls;
    }
};

int TCarrier::Destroyed = 0;

// Gives each stored property a value other than its default, so one that is not written or not
// read shows up in a comparison.
void Fill(TCarrier& c)
{
    c.About = "About text";
    c.FileName = "browser.exe";
    c.Position = 21;
    c.Locked = true;
    c.Shade = TShade::shDark;
    std::string payload(1000, '\0');
    // The payload runs through all 256 byte values, zero included, because 7 is odd and the cast
    // wraps: i = 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    c.Data.WriteBuffer(payload.data(), static_cast<int32_t>(payload.size()));
}

} // namespace

TEST(Component, OwnerFreesWhatItOwns)
{
    TCarrier::Destroyed = 0;
    auto* owner = new TComponent(nullptr);
    auto* a = new TCarrier(owner);
    auto* b = new TCarrier(owner);
    new TCarrier(b); // owned by b
    a->SetName("cfBrowser");
    b->SetName("cfDLL");
    // Direct children only; the carrier owned by b is not counted.
    EXPECT_EQ(owner->ComponentCount(), 2);
    // Names match without regard to case, here and in the duplicate check below.
    EXPECT_EQ(owner->FindComponent("CFDLL"), b);
    EXPECT_EQ(owner->FindComponent("none"), nullptr);
    EXPECT_EQ(b->Owner(), owner);
    EXPECT_THROW(b->SetName("CFBROWSER"), EComponentError);
    // A name may not begin with a digit or contain a space, and a refused name leaves the old one
    // in place.
    EXPECT_THROW(b->SetName("1st"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    EXPECT_EQ(b->Name(), "cfDLL");
    EXPECT_THROW(owner->Components(2), EListError);

    delete a; // leaves its owner's list
    EXPECT_EQ(TCarrier::Destroyed, 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), b);

    owner->SetDesigning(true);
    EXPECT_TRUE(b->Designing());
    // The flag has to reach the grandchild too, not just the direct children.
    EXPECT_NE(b->Components(0)->ComponentState() & csDesigning, 0u);
    owner->SetDesigning(false);
    EXPECT_FALSE(b->Designing());

    delete owner;
    // One for a earlier, then b and the carrier that b owns; the owner is a plain TComponent and
    // does not count.
    EXPECT_EQ(TCarrier::Destroyed, 3);
}

TEST(StoredData, RoundTripWithChildrenAndBinary)
{
    TComponent form(nullptr);
    auto* first = new TCarrier(&form);
    first->SetName("cfBrowser");
    Fill(*first);
    auto* second = new TCarrier(&form);
    second->SetName("cfDLL");
    second->FileName = "PIXLOADR.DLL";
    second->Position = -5;
    auto* unnamed = new TCarrier(&form);
    // Has no counterpart in the copy. A named child without one raises an error, but this one must
    // not stop the read.
    unnamed->Position = 99;

    TMemoryStream data;
    data.WriteComponent(form);

    TComponent copy(nullptr);
    auto* first2 = new TCarrier(&copy);
    // Differs in case from the stored cfBrowser and must still be matched.
    first2->SetName("CFBROWSER");
    auto* second2 = new TCarrier(&copy);
    second2->SetName("cfDLL");
    second2->Data.WriteBuffer("old", 3); // replaced only when the data holds a value
    data.SetPosition(0);
    data.ReadComponent(copy);
    // The reader must use up exactly what the writer wrote.
    EXPECT_EQ(data.Position(), data.Size());

    EXPECT_EQ(first2->About, "About text");
    EXPECT_EQ(first2->FileName, "browser.exe");
    EXPECT_EQ(first2->Position, 21);
    EXPECT_TRUE(first2->Locked);
    EXPECT_EQ(first2->Shade, TShade::shDark);
    EXPECT_EQ(StreamText(first2->Data), StreamText(first->Data));
    EXPECT_EQ(second2->FileName, "PIXLOADR.DLL");
    EXPECT_EQ(second2->Position, -5);
    EXPECT_FALSE(second2->Locked);
    EXPECT_EQ(StreamText(second2->Data), "old");

    // Properties are read while loading; Loaded ends it once all is read.
    EXPECT_EQ(first2->SeenWhileLoading,
              (std::vector<std::string>{"About", "FileName", "Position", "Locked", "Shade"}));
    // Data is missing from the list above because it comes in through DefineProperties and not
    // through ReadProperty.
    EXPECT_EQ(first2->LoadedCalls, 1);
    EXPECT_FALSE(first2->Loading());
    EXPECT_FALSE(copy.Loading());
    EXPECT_EQ(copy.ComponentState() & (csReading | csWriting), 0u);
    EXPECT_EQ(form.ComponentState() & csWriting, 0u);
}

TEST(StoredData, FormatIsLittleEndianAndDocumented)
{
    class TSmall : public TComponent {
    public:
        using TComponent::TComponent;
        std::string ClassName() const override { return "TSmall"; }
        void WriteProperties(TWriter& w) override
        {
            w.WriteIntegerProperty("N", 0x01020304);
            w.WriteBooleanProperty("B", false);
            w.WriteStringProperty("S", "hi");
            w.WriteBinaryProperty("D", "\xFF", 1);
        }
    };
    TSmall small(nullptr);
    small.SetName("s1");
    TMemoryStream m;
    m.WriteComponent(small);
    // Signature, class name and component name, then each property as name, type byte and value,
    // then a zero that ends the properties and one that ends the children. Type 01 is a 32-bit
    // integer; 02 is a string and 05 binary, each with a four-byte length; 03 is the value false
    // with nothing after it. The length, 43 in all, is passed because the text holds zero bytes.
    // "B" and "D" have literals of their own, since the hex escape before them would take them in
    // as digits.
    const std::string expected("KVXF"
                               // clang-format off
                               "\x06TSmall" "\x02s1"
                               "\x01N" "\x01\x04\x03\x02\x01"
                               "\x01" "B" "\x03"
                               "\x01S" "\x02\x02\x00\x00\x00hi"
                               "\x01" "D" "\x05\x01\x00\x00\x00\xFF"
                               // clang-format on
                               "\x00"
                               "\x00",
                               4 + 7 + 3 + 7 + 3 + 9 + 8 + 2);
    EXPECT_EQ(StreamText(m), expected);
}

TEST(StoredData, EmptyBinaryIsNotWritten)
{
    TCarrier a(nullptr), b(nullptr);
    TMemoryStream without, with;
    // The same carrier is written twice with only Data changed, so the difference in size is that
    // one property.
    without.WriteComponent(a);
    a.Data.WriteBuffer("xyz", 3);
    with.WriteComponent(a);
    EXPECT_EQ(with.Size() - without.Size(), 1 + 4 + 1 + 4 + 3); // name, type, length, bytes
    EXPECT_EQ(StreamText(without).find("Data"), std::string::npos);
    with.SetPosition(0);
    with.ReadComponent(b);
    EXPECT_EQ(StreamText(b.Data), "xyz");
}

TEST(StoredData, BadDataRaisesReadError)
{
    TCarrier source(nullptr);
    Fill(source);
    source.WriteExtra = true;
    TMemoryStream extra;
    extra.WriteComponent(source);
    source.WriteExtra = false;
    TMemoryStream good;
    good.WriteComponent(source);
    const std::string g = StreamText(good);

    // Overwrites bytes in place and keeps the length, so the fields behind the damage stay where
    // they were.
    auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string s = g;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Comes to 20, as the source has no name and its empty name takes a length byte alone. Byte 20
    // is the type of About's value and byte 21 the start of its length.
    const std::size_t aboutValue = 4 + 9 + 1 + 6; // signature, class, name, "About"
    struct Case {
        const char* what;
        std::string data;
    };
    // In the class row byte 4 is the length and byte 5 the T, which becomes X. The unknown child
    // takes the place of the last zero; its own three zeros end its properties, its children and
    // then the outer list.
    const Case cases[] = {
        {"unknown property", StreamText(extra)},
        {"signature", patched(0, "KVXG")},
        {"class", patched(1 + 4, "X")},
        {"type of a value", patched(aboutValue, "\x01")},
        {"unknown value type", patched(aboutValue, "\x09")},
        {"length beyond the data", patched(aboutValue + 1, "\xFF\xFF\xFF\x7F")},
        {"unknown child", g.substr(0, g.size() - 1) + std::string("\x08TCarrier\x04nope\x00\x00\x00", 17)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        TCarrier target(nullptr);
        TMemoryStream m;
        m.WriteBuffer(c.data.data(), static_cast<int32_t>(c.data.size()));
        m.SetPosition(0);
        EXPECT_THROW(m.ReadComponent(target), EReadError) << c.what;
        // A failed read must still end the loading state, but Loaded may not be called on a
        // half-read component.
        EXPECT_FALSE(target.Loading()) << c.what;
        EXPECT_EQ(target.LoadedCalls, 0) << c.what;
    }
    // Every truncation of good data fails cleanly.
    for (std::size_t n = 0; n < g.size(); ++n) {
        // The longest of these cases lacks just the zero that ends the children, so even that loss
        // has to be noticed.
        TCarrier target(nullptr);
        TMemoryStream m;
        m.WriteBuffer(g.data(), static_cast<int32_t>(n));
        m.SetPosition(0);
        EXPECT_THROW(m.ReadComponent(target), EReadError) << n;
    }
}
