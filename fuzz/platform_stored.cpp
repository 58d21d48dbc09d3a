// Stored component data over arbitrary bytes: a component tree with
// properties of every kind, a defined binary property and a named child.
#include <cstddef>
#include <cstdint>

#include "Classes.h"

namespace {

// Reading and writing share one set of property names and value kinds, so what WriteProperties and
// DefineProperties put out is what a second TFuzzed can take in. A name missing on the reading
// side would end the round trip in EReadError.
class TFuzzed : public TComponent {
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TFuzzed"; }

    bool ReadProperty(const std::string& name, TReader& r) override
    {
        if (SameText(name, "Text"))
            Text = r.ReadString();
        else if (SameText(name, "Number"))
            Number = r.ReadInteger();
        else if (SameText(name, "Flag"))
            Flag = r.ReadBoolean();
        else if (SameText(name, "Raw"))
            Raw = r.ReadBinary();
        else
            return false;
        return true;
    }
    void WriteProperties(TWriter& w) override
    {
        w.WriteStringProperty("Text", Text);
        w.WriteIntegerProperty("Number", Number);
        w.WriteBooleanProperty("Flag", Flag);
        w.WriteBinaryProperty("Raw", Raw.data(), static_cast<int32_t>(Raw.size()));
    }
    void DefineProperties(TFiler& filer) override
    {
        // An empty Mem is left out of the data; a fresh copy starts with an empty Mem too, so both
        // sides still agree.
        filer.DefineBinaryProperty(
            "MemStream", [this](TStream& s) { Mem.LoadFromStream(s); },
            [this](TStream& s) { Mem.SaveToStream(s); }, Mem.Length() > 0);
    }

    std::string Text;
    int32_t Number = 0;
    bool Flag = false;
    std::vector<uint8_t> Raw;
    TMemoryStream Mem;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzed root(nullptr);
    // Owned components are heap objects that root frees. The grandchild has no name, so the writer
    // leaves it out unless it is given one.
    auto* child = new TFuzzed(&root);
    child->SetName("Child");
    new TFuzzed(child);
    TMemoryStream src;
    try {
        if (size > 0)
            src.WriteBuffer(data, static_cast<int32_t>(size));
        src.SetPosition(0);
        src.ReadComponent(root);
    } catch (const Exception&) {
        if (root.Loading() || child->Loading())
            __builtin_trap(); // a failed read leaves no component loading
        return 0;
    }
    // What was read writes and reads back the same.
    TMemoryStream once, twice;
    // From here on no exception is caught: data that was accepted must also write and read again,
    // and a raise ends the run as a failure.
    once.WriteComponent(root);
    // The reader fills existing components and creates none, so the copy needs its own Child
    // before reading.
    TFuzzed copy(nullptr);
    (new TFuzzed(&copy))->SetName("Child");
    once.SetPosition(0);
    once.ReadComponent(copy);
    twice.WriteComponent(copy);
    // Lengths are compared first, which keeps std::equal from reading past the shorter buffer.
    if (once.Length() != twice.Length() ||
        !std::equal(once.Memory(), once.Memory() + once.Length(), twice.Memory()))
        __builtin_trap();
    return 0;
}
