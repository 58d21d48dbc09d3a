// TComponent, and its stored data through TWriter and TReader.
#include "Classes.h"

#include <algorithm>

#include "ScopeExit.h"

namespace {

// Opens a stored root component; ReadRootComponent rejects a stream that starts with other bytes.
// After it, each component is stored as class name, name, its properties, a zero byte, its named
// children in the same form, and a second zero byte.
constexpr char kSignature[4] = {'K', 'V', 'X', 'F'};

// Accepts ASCII letters, digits and underscore, with no digit in front: "Edit_1" passes, while
// "1Edit", "my-edit" and the empty string fail.
bool IsIdentifier(const std::string& s)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (s.empty() || !letter(s[0]))
        return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Clears state flags of components when it goes out of scope.
class StateGuard {
public:
    // The flags are not set here. Each state passed to Add is marked and remembered, and the
    // destructor clears the same flags, also when an exception leaves the scope. The guard holds
    // plain pointers, so a state must outlive it.
    explicit StateGuard(TComponentState flags) : FFlags(flags) {}
    ~StateGuard()
    {
        for (TComponentState* state : FStates)
            *state &= ~FFlags;
    }
    void Add(TComponentState& state)
    {
        state |= FFlags;
        FStates.push_back(&state);
    }

private:
    TComponentState FFlags;
    std::vector<TComponentState*> FStates;
};

} // namespace

// ---- TPersistent / TComponent ------------------------------------------------

void TPersistent::DefineProperties(TFiler&)
{
}

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

// Owned components go first, while this object is still linked to its own owner; only then does it
// leave that owner's list, so the owner never keeps a pointer to a deleted child.
TComponent::~TComponent()
{
    FComponentState |= csDestroying;
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

// An empty name is allowed and is not checked for uniqueness, so several siblings may be unnamed.
// All checks come before the assignment, so a rejected name leaves the old one in place.
void TComponent::SetName(const std::string& name)
{
    if (name == FName)
        return;
    if (!name.empty() && !IsIdentifier(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        // FindComponent ignores case and may return this very component, as when "edit1" becomes
        // "Edit1"; that is no clash.
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    FName = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FComponents[static_cast<std::size_t>(index)];
}

// Searches direct children only and ignores case. An empty name finds nothing, even if there are
// unnamed children, which is what lets InsertComponent take any number of them.
TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->FOwner == this)
        return;
    // Tested before the component leaves its former owner, so a name clash throws with the old
    // ownership intact.
    if (TComponent* other = FindComponent(component->FName))
        throw EComponentError("A component named " + other->FName + " already exists");
    if (component->FOwner)
        component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
}

// Breaks the link in both directions but does not delete the component; from here on the caller is
// responsible for it. A component that is not in the list is ignored.
void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end())
        return;
    FComponents.erase(it);
    component->FOwner = nullptr;
}

// Deletes children from the last to the first. The list is examined again on each pass because a
// child's destructor may itself change it.
void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        // With the owner cleared, the child's destructor does not call RemoveComponent for an
        // entry that has already been popped.
        c->FOwner = nullptr;
        delete c;
    }
}

// Carries the flag through the whole tree of owned components, so a subtree ends up in one design
// state. A component inserted later does not pick it up here.
void TComponent::SetDesigning(bool value)
{
    if (value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~csDesigning;
    for (TComponent* c : FComponents)
        c->SetDesigning(value);
}

void TComponent::WriteProperties(TWriter&)
{
}

// Fallback for a property name that no DefineProperties call has handled. False means unknown and
// makes the reader throw; an override that returns true must have read the complete value, or the
// next property starts at the wrong byte.
bool TComponent::ReadProperty(const std::string&, TReader&)
{
    return false;
}

// Ends the loading state. ReadRootComponent relies on this to clear csLoading after a successful
// read, so an override has to call it.
void TComponent::Loaded()
{
    FComponentState &= ~csLoading;
}

void TStream::WriteComponent(TComponent& component)
{
    TWriter writer(*this);
    writer.WriteRootComponent(component);
}

void TStream::ReadComponent(TComponent& component)
{
    TReader reader(*this);
    reader.ReadRootComponent(component);
}

// ---- TWriter -----------------------------------------------------------------

void TWriter::WriteU8(uint8_t v)
{
    FStream.WriteBuffer(&v, 1);
}

// Stores the low byte first whatever the byte order of the machine: 0x01020304 goes out as 04 03
// 02 01. TReader::ReadU32 assembles it the same way.
void TWriter::WriteU32(uint32_t v)
{
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    FStream.WriteBuffer(b, 4);
}

void TWriter::WriteName(const std::string& name)
{
    // The length is stored in a single byte, so 255 is the longest name that can be written.
    if (name.size() > 255)
        throw EWriteError("Name too long: " + name.substr(0, 32) + "...");
    WriteU8(static_cast<uint8_t>(name.size()));
    FStream.WriteBuffer(name.data(), static_cast<int32_t>(name.size()));
}

void TWriter::WriteRootComponent(TComponent& component)
{
    FStream.WriteBuffer(kSignature, 4);
    WriteComponent(component);
}

// Writes one component and then, by recursion, its children. The guard drops csWriting again on
// return or on an exception.
void TWriter::WriteComponent(TComponent& component)
{
    StateGuard writing(csWriting);
    writing.Add(component.FComponentState);
    // A name of length zero is the byte that ends a list of children, so an empty class name would
    // be read back as that end mark.
    if (component.ClassName().empty())
        throw EWriteError("A stored component needs a class name");
    WriteName(component.ClassName());
    WriteName(component.Name());
    component.WriteProperties(*this);
    component.DefineProperties(*this);
    // Ends the properties. WritePropName refuses empty names so that no property can be mistaken
    // for this byte.
    WriteU8(0);
    for (TComponent* child : component.FComponents)
        if (!child->Name().empty())
            WriteComponent(*child);
    WriteU8(0);
}

void TWriter::WritePropName(const std::string& name)
{
    if (name.empty())
        throw EWriteError("A stored property needs a name");
    WriteName(name);
}

void TWriter::WriteString(const std::string& value)
{
    WriteU8(static_cast<uint8_t>(TValueType::vaString));
    WriteU32(static_cast<uint32_t>(CheckedInt32(static_cast<int64_t>(value.size()))));
    FStream.WriteBuffer(value.data(), static_cast<int32_t>(value.size()));
}

void TWriter::WriteInteger(int32_t value)
{
    WriteU8(static_cast<uint8_t>(TValueType::vaInt32));
    WriteU32(static_cast<uint32_t>(value));
}

void TWriter::WriteBoolean(bool value)
{
    WriteU8(static_cast<uint8_t>(value ? TValueType::vaTrue : TValueType::vaFalse));
}

void TWriter::WriteBinary(const void* data, int32_t size)
{
    if (size < 0)
        throw EWriteError();
    WriteU8(static_cast<uint8_t>(TValueType::vaBinary));
    WriteU32(static_cast<uint32_t>(size));
    FStream.WriteBuffer(data, size);
}

void TWriter::WriteStringProperty(const std::string& name, const std::string& value)
{
    WritePropName(name);
    WriteString(value);
}

void TWriter::WriteIntegerProperty(const std::string& name, int32_t value)
{
    WritePropName(name);
    WriteInteger(value);
}

void TWriter::WriteBooleanProperty(const std::string& name, bool value)
{
    WritePropName(name);
    WriteBoolean(value);
}

void TWriter::WriteBinaryProperty(const std::string& name, const void* data, int32_t size)
{
    WritePropName(name);
    WriteBinary(data, size);
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& writeData,
                             bool hasData)
{
    if (!hasData || !writeData)
        return;
    WritePropName(name);
    writeData(*this);
}

// Collects the data in memory first, since the length is stored ahead of the bytes and is known
// only once writeData has finished.
void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData)
{
    if (!hasData || !writeData)
        return;
    TMemoryStream data;
    writeData(data);
    WriteBinaryProperty(name, data.Memory(), CheckedInt32(data.Length()));
}

// ---- TReader -----------------------------------------------------------------

uint8_t TReader::ReadU8()
{
    uint8_t v = 0;
    FStream.ReadBuffer(&v, 1);
    return v;
}

uint32_t TReader::ReadU32()
{
    uint8_t b[4];
    FStream.ReadBuffer(b, 4);
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// A length that the rest of the stream can hold.
uint32_t TReader::ReadLength()
{
    uint32_t n = ReadU32();
    // Checked before the callers allocate a buffer, so a damaged length such as 0xFFFFFFFF in a
    // short stream ends in EReadError instead of a huge allocation.
    int64_t left = static_cast<int64_t>(FStream.Size()) - FStream.Position();
    if (static_cast<int64_t>(n) > left)
        throw EReadError();
    return n;
}

std::string TReader::ReadName()
{
    uint8_t n = ReadU8();
    std::string s(n, '\0');
    FStream.ReadBuffer(s.data(), n);
    return s;
}

// Looks at the next byte without consuming it, by stepping back after the read; the stream must
// therefore be able to seek.
TValueType TReader::NextValue()
{
    uint8_t v = ReadU8();
    FStream.Seek(-1, soFromCurrent);
    return static_cast<TValueType>(v);
}

// Consumes the type byte and throws if it does not fit. Either boolean type satisfies a request
// for the other, because the value of a boolean is the type byte itself; ReadBoolean depends on
// this.
TValueType TReader::ReadValueType(TValueType expected)
{
    auto v = static_cast<TValueType>(ReadU8());
    bool boolean = expected == TValueType::vaFalse || expected == TValueType::vaTrue;
    if (v == expected || (boolean && (v == TValueType::vaFalse || v == TValueType::vaTrue)))
        return v;
    throw EReadError("Invalid property value");
}

std::string TReader::ReadString()
{
    ReadValueType(TValueType::vaString);
    uint32_t n = ReadLength();
    std::string s(n, '\0');
    FStream.ReadBuffer(s.data(), static_cast<int32_t>(n));
    return s;
}

int32_t TReader::ReadInteger()
{
    ReadValueType(TValueType::vaInt32);
    return static_cast<int32_t>(ReadU32());
}

bool TReader::ReadBoolean()
{
    return ReadValueType(TValueType::vaTrue) == TValueType::vaTrue;
}

std::vector<uint8_t> TReader::ReadBinary()
{
    ReadValueType(TValueType::vaBinary);
    uint32_t n = ReadLength();
    std::vector<uint8_t> data(n);
    FStream.ReadBuffer(data.data(), static_cast<int32_t>(n));
    return data;
}

// Called through the component's DefineProperties for every property it defines; only the one
// whose name matches FPropName, ignoring case, reads from the stream. FHandled makes the first
// match win and tells ReadProperty that the value was taken.
void TReader::DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc&, bool)
{
    if (FHandled || !readData || !SameText(name, FPropName))
        return;
    FHandled = true;
    readData(*this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData, const TStreamProc&,
                                   bool)
{
    if (FHandled || !readData || !SameText(name, FPropName))
        return;
    FHandled = true;
    // The whole value is taken from the main stream before readData sees it, so a callback that
    // reads too little cannot shift the properties that follow.
    std::vector<uint8_t> bytes = ReadBinary();
    TMemoryStream data;
    data.SetSize(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), data.Memory());
    data.SetPosition(0);
    readData(data);
}

// Reads a name, offers it to DefineProperties and then to the component's ReadProperty. There is
// no skipping of unknown properties: if neither takes it, loading stops with an error.
void TReader::ReadProperty(TComponent& component)
{
    FPropName = ReadName();
    FHandled = false;
    component.DefineProperties(*this);
    if (!FHandled && !component.ReadProperty(FPropName, *this))
        throw EReadError("Error reading " + component.ClassName() + "." + FPropName + ": Property " +
                         FPropName + " does not exist");
}

// Fills existing components and creates none: a stored child must already be there under its name
// and with exactly the same class. Components are added to loaded parent first, which is also the
// order of the later Loaded calls.
void TReader::ReadComponent(TComponent& component, std::vector<TComponent*>& loaded)
{
    // Recorded before the flags are set, so that the cleanup in ReadRootComponent reaches this
    // component if reading fails.
    loaded.push_back(&component);
    component.FComponentState |= csLoading | csReading;
    // Only peeks, because when another property follows, this byte is the length of its name and
    // ReadName still needs it.
    while (NextValue() != TValueType::vaNull)
        ReadProperty(component);
    ReadU8();
    // csReading covers just the component's own properties; csLoading stays until the entire tree
    // has been read.
    component.FComponentState &= ~csReading;
    for (;;) {
        std::string className = ReadName();
        if (className.empty())
            break;
        std::string name = ReadName();
        TComponent* child = component.FindComponent(name);
        if (!child)
            throw EReadError("Component " + (name.empty() ? std::string("(unnamed)") : name) +
                             " not found in " + component.ClassName());
        if (child->ClassName() != className)
            throw EReadError("Invalid class " + className + " for " + name);
        ReadComponent(*child, loaded);
    }
}

void TReader::ReadRootComponent(TComponent& component)
{
    char signature[4];
    FStream.ReadBuffer(signature, 4);
    if (!std::equal(signature, signature + 4, kSignature))
        throw EReadError("Invalid stream format");
    std::string className = ReadName();
    if (className != component.ClassName())
        throw EReadError("Invalid class " + className + ", expected " + component.ClassName());
    ReadName(); // the stored name of the root: the component keeps its own
    std::vector<TComponent*> loaded;
    // Runs if reading throws and clears both flags on every component reached so far. Property
    // values already read are not rolled back.
    TScopeExit unmark([&loaded] {
        for (TComponent* c : loaded)
            c->FComponentState &= ~(csLoading | csReading);
    });
    ReadComponent(component, loaded);
    // Loaded clears csLoading itself, so the cleanup is dropped first. The calls wait until all
    // components are filled, which lets a Loaded override use its children's stored values.
    unmark.Dismiss();
    for (TComponent* c : loaded)
        c->Loaded();
}
