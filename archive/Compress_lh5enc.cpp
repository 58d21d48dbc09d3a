// -lh5- encoder: a trie of the window for the longest match, one-step lazy
// matching, and static Huffman codes built per block of codes.
//
// The match finder keeps every string of the window that starts at a text
// position in one trie. Each first byte has a root; an internal node stands
// for a prefix shared by several positions (its level is that prefix's
// length) and a leaf for one position. Children are found by hashing the
// parent and the next byte into heads of doubly linked lists. Each internal
// node remembers the latest position that passed through it, so the walk
// down from a root yields the longest match at the latest position; a
// position that leaves the window is deleted from its leaf, and a node left
// with one child gives its place to that child.
#include <algorithm>
#include <vector>

#include "Compress_codec.h"

namespace compress_detail {

using namespace lh5;

namespace {

constexpr unsigned Nil = 0;
constexpr uint16_t PendingFlag = 0x8000;         // position waits to be refreshed upward
constexpr int TextSize = DicSize * 2 + MaxMatch; // 16640
constexpr int StartPos = DicSize + MaxMatch;     // 8448
constexpr unsigned MaxHashVal = 3 * DicSize + (DicSize / 512 + 1) * 255; // 28911
constexpr int CodeBufSize = 16 * 1024;
constexpr unsigned HeadBase = 2 * DicSize; // the first head of a child list

// Number of equal bytes at a and b, at most n.
inline unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned n)
{
    unsigned k = 0;
    while (k + 8 <= n) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y)
            return k + static_cast<unsigned>(__builtin_ctzll(x ^ y) >> 3);
        k += 8;
    }
    while (k < n && a[k] == b[k])
        ++k;
    return k;
}

} // namespace

// One record per node (internal nodes, roots, leaves) and per head of a
// child list: the fields of a node are read together.
struct TLh5Workspace::TNode {
    uint16_t parent;
    uint16_t next;
    uint16_t prev;
    uint16_t position;
    uint8_t level;
    uint8_t childCount;
};

// The text, the match trie and the code buffer. Every run starts from the
// trie of a fresh encoder: roots of level 1 at position 0, no leaf in the
// trie, empty child lists, the internal nodes free in increasing order.
struct TLh5Workspace::TState {
    TState();
    // Gives back their starting values to the records the last run may have
    // used, rather than to all 28912.
    void Reset();

    std::vector<uint8_t> Text;
    std::vector<TNode> Nodes;
    std::vector<uint8_t> CodeBuf;
    unsigned LeafEnd = 0; // leaves below this number may be in the trie
    unsigned NodeEnd = 1; // internal nodes below this number may have been used
};

TLh5Workspace::TState::TState() : Text(TextSize, 0), Nodes(MaxHashVal + 1, TNode{}), CodeBuf(CodeBufSize, 0)
{
    for (unsigned i = DicSize; i <= DicSize + 255; ++i) {
        Nodes[i].level = 1;
        Nodes[i].position = Nil;
    }
    for (unsigned i = 1; i < DicSize - 1; ++i)
        Nodes[i].next = static_cast<uint16_t>(i + 1);
    Nodes[DicSize - 1].next = Nil;
}

void TLh5Workspace::TState::Reset()
{
    // What a run used lies in whole ranges: leaves from the first position
    // on, internal nodes from 1 on, and the heads of the child lists of
    // those internal nodes and of the roots.
    auto clear = [this](unsigned from, unsigned to) {
        std::memset(static_cast<void*>(&Nodes[from]), 0, (to - from) * sizeof(TNode));
    };
    if (LeafEnd > DicSize) {
        clear(DicSize, LeafEnd);
        // The first 256 leaves share their records with the roots.
        for (unsigned i = DicSize; i <= DicSize + 255; ++i)
            Nodes[i].level = 1;
        clear(1, NodeEnd);
        for (unsigned i = 1; i < NodeEnd; ++i)
            Nodes[i].next = static_cast<uint16_t>(i + 1 < DicSize ? i + 1 : Nil);
        clear(HeadBase + 1, std::min(HeadBase + NodeEnd + 16 * 255, MaxHashVal + 1));
        clear(HeadBase + DicSize, MaxHashVal + 1);
    }
    // The first slide writes the text below the start before anything reads
    // it; cleared all the same, the text starts as a fresh encoder's.
    std::memset(Text.data(), 0, StartPos);
    LeafEnd = 0;
    NodeEnd = 1;
}

TLh5Workspace::TLh5Workspace() = default;
TLh5Workspace::~TLh5Workspace() = default;

TLh5Workspace::TState& TLh5Workspace::State()
{
    if (!FState)
        FState = std::make_unique<TState>();
    return *FState;
}

namespace {

using TNode = TLh5Workspace::TNode;

class TLh5Encoder {
public:
    TLh5Encoder(TCodecIO& io, TLh5Workspace::TState& state);
    // Leaves in the workspace what the run used, also when it fails.
    ~TLh5Encoder();
    TLh5Encoder(const TLh5Encoder&) = delete;
    TLh5Encoder& operator=(const TLh5Encoder&) = delete;
    void Run();

private:
    // Match finder.
    unsigned Hash(unsigned q, unsigned c) const { return q + (c << (DicBits - 9)) + DicSize * 2; }
    unsigned Child(unsigned q, unsigned c);
    void MakeChild(unsigned q, unsigned c, unsigned r);
    // Takes node n out of its list of children.
    void Unlink(unsigned n);
    // Node n takes the place of old in its list of children and under its
    // parent; old keeps its own links.
    void Replace(unsigned old, unsigned n);
    void Split(unsigned old);
    void InsertNode();
    void DeleteNode();
    void GetNextMatch();

    // Block coding.
    void Output(unsigned c, unsigned p);
    void SendBlock();
    // The number of literal/length codes up to the last one in use.
    int CLenCount() const;
    // Visits the code lengths as the table coding sees them: Visit(k, 1) for
    // a length k > 0, Visit(0, count) for a run of count unused codes.
    template <class Fn>
    void ForEachCLen(int n, Fn&& visit) const;
    void CountTFreq();
    void WritePtLen(int n, int countBits, int special);
    void WriteCLen();
    void EncodeC(unsigned c) { FBits.Put(FCLen[c], FCCode[c]); }
    void EncodeP(unsigned p);

    TCodecIO& FIO;
    TBitWriter FBits;

    TLh5Workspace::TState& FState;
    uint8_t* const FText;
    TNode* const FNodes;
    unsigned FPos = 0;
    unsigned FMatchPos = 0;
    unsigned FAvail = 1;
    unsigned FNodeEnd = 1; // above the highest internal node taken
    bool FSlid = false;
    int FRemainder = 0;
    unsigned FMatchLen = 0;

    uint8_t* const FBuf;
    unsigned FOutputPos = 0;
    unsigned FOutputMask = 0;
    unsigned FCpos = 0;
    uint16_t FCFreq[2 * NC - 1] = {};
    uint16_t FPFreq[2 * NP - 1] = {};
    uint16_t FTFreq[2 * NT - 1] = {};
    uint8_t FCLen[NC] = {};
    uint16_t FCCode[NC] = {};
    uint8_t FPtLen[NT] = {};
    uint16_t FPtCode[NT] = {};
    TCodeBuilder FBuilder;
};

TLh5Encoder::TLh5Encoder(TCodecIO& io, TLh5Workspace::TState& state)
    : FIO(io), FBits(io), FState(state), FText(state.Text.data()), FNodes(state.Nodes.data()),
      FBuf(state.CodeBuf.data())
{
    state.Reset();
}

TLh5Encoder::~TLh5Encoder()
{
    FState.LeafEnd = FSlid ? 2 * DicSize : FPos + 1;
    FState.NodeEnd = FNodeEnd;
}

unsigned TLh5Encoder::Child(unsigned q, unsigned c)
{
    unsigned r = FNodes[Hash(q, c)].next;
    FNodes[Nil].parent = static_cast<uint16_t>(q); // sentinel
    while (FNodes[r].parent != q)
        r = FNodes[r].next;
    return r;
}

void TLh5Encoder::MakeChild(unsigned q, unsigned c, unsigned r)
{
    const unsigned h = Hash(q, c);
    const unsigned t = FNodes[h].next;
    FNodes[h].next = static_cast<uint16_t>(r);
    FNodes[r].next = static_cast<uint16_t>(t);
    FNodes[t].prev = static_cast<uint16_t>(r);
    FNodes[r].prev = static_cast<uint16_t>(h);
    FNodes[r].parent = static_cast<uint16_t>(q);
    ++FNodes[q].childCount;
}

void TLh5Encoder::Unlink(unsigned n)
{
    const unsigned prev = FNodes[n].prev;
    const unsigned next = FNodes[n].next;
    FNodes[prev].next = static_cast<uint16_t>(next);
    FNodes[next].prev = static_cast<uint16_t>(prev);
}

void TLh5Encoder::Replace(unsigned old, unsigned n)
{
    const unsigned prev = FNodes[old].prev;
    const unsigned next = FNodes[old].next;
    FNodes[n].prev = static_cast<uint16_t>(prev);
    FNodes[prev].next = static_cast<uint16_t>(n);
    FNodes[n].next = static_cast<uint16_t>(next);
    FNodes[next].prev = static_cast<uint16_t>(n);
    FNodes[n].parent = FNodes[old].parent;
}

void TLh5Encoder::Split(unsigned old)
{
    const unsigned n = FAvail;
    FAvail = FNodes[n].next;
    if (n >= FNodeEnd)
        FNodeEnd = n + 1;
    FNodes[n].childCount = 0;
    Replace(old, n);
    FNodes[n].level = static_cast<uint8_t>(FMatchLen);
    FNodes[n].position = static_cast<uint16_t>(FPos);
    MakeChild(n, FText[FMatchPos + FMatchLen], old);
    MakeChild(n, FText[FPos + FMatchLen], FPos);
}

void TLh5Encoder::InsertNode()
{
    unsigned q, r;
    const uint8_t* text = FText;
    if (FMatchLen >= 4) {
        --FMatchLen;
        r = (FMatchPos + 1) | DicSize;
        while ((q = FNodes[r].parent) == Nil)
            r = FNodes[r].next;
        while (FNodes[q].level >= FMatchLen) {
            r = q;
            q = FNodes[q].parent;
        }
        unsigned t = q;
        while (FNodes[t].position & PendingFlag) {
            FNodes[t].position = static_cast<uint16_t>(FPos);
            t = FNodes[t].parent;
        }
        if (t < DicSize)
            FNodes[t].position = static_cast<uint16_t>(FPos | PendingFlag);
    } else {
        q = text[FPos] + DicSize;
        const unsigned c = text[FPos + 1];
        if ((r = Child(q, c)) == Nil) {
            MakeChild(q, c, FPos);
            FMatchLen = 1;
            return;
        }
        FMatchLen = 2;
    }
    for (;;) {
        unsigned limit;
        if (r >= DicSize) {
            limit = MaxMatch;
            FMatchPos = r;
        } else {
            limit = FNodes[r].level;
            FMatchPos = FNodes[r].position & ~PendingFlag;
        }
        if (FMatchPos >= FPos)
            FMatchPos -= DicSize;
        if (FMatchLen < limit) {
            const unsigned want = limit - FMatchLen;
            const unsigned same = MatchLength(text + FPos + FMatchLen, text + FMatchPos + FMatchLen, want);
            FMatchLen += same;
            if (same < want) {
                Split(r);
                return;
            }
        }
        const uint8_t* t1 = text + FPos + FMatchLen;
        if (FMatchLen >= MaxMatch)
            break;
        FNodes[r].position = static_cast<uint16_t>(FPos);
        q = r;
        if ((r = Child(q, *t1)) == Nil) {
            MakeChild(q, *t1, FPos);
            return;
        }
        ++FMatchLen;
    }
    // The whole look-ahead matches: pos replaces leaf r.
    Replace(r, FPos);
    FNodes[r].parent = Nil;
    FNodes[r].next = static_cast<uint16_t>(FPos);
}

void TLh5Encoder::DeleteNode()
{
    if (FNodes[FPos].parent == Nil)
        return;
    Unlink(FPos);
    const unsigned r = FNodes[FPos].parent;
    FNodes[FPos].parent = Nil;
    if (r >= DicSize || --FNodes[r].childCount > 1)
        return;
    unsigned t = FNodes[r].position & ~PendingFlag;
    if (t >= FPos)
        t -= DicSize;
    unsigned s = t;
    unsigned q = FNodes[r].parent;
    unsigned u;
    while ((u = FNodes[q].position) & PendingFlag) {
        u &= ~PendingFlag;
        if (u >= FPos)
            u -= DicSize;
        if (u > s)
            s = u;
        FNodes[q].position = static_cast<uint16_t>(s | DicSize);
        q = FNodes[q].parent;
    }
    if (q < DicSize) {
        if (u >= FPos)
            u -= DicSize;
        if (u > s)
            s = u;
        FNodes[q].position = static_cast<uint16_t>(s | DicSize | PendingFlag);
    }
    // r is left with one child: the child takes its place.
    s = Child(r, FText[t + FNodes[r].level]);
    Unlink(s);
    Replace(r, s);
    FNodes[r].parent = Nil;
    FNodes[r].next = static_cast<uint16_t>(FAvail);
    FAvail = r;
}

void TLh5Encoder::GetNextMatch()
{
    --FRemainder;
    if (++FPos == DicSize * 2) {
        std::memmove(&FText[0], &FText[DicSize], DicSize + MaxMatch);
        const int n = FIO.ReadBlock(&FText[DicSize + MaxMatch], DicSize);
        if (n < DicSize)
            FText[DicSize + MaxMatch + n] = 0;
        FRemainder += n;
        FPos = DicSize;
        FSlid = true;
    }
    DeleteNode();
    InsertNode();
}

void TLh5Encoder::Output(unsigned c, unsigned p)
{
    if ((FOutputMask >>= 1) == 0) {
        FOutputMask = 1u << 7;
        if (FOutputPos >= CodeBufSize - 3 * 8) {
            SendBlock();
            FOutputPos = 0;
        }
        FCpos = FOutputPos++;
        FBuf[FCpos] = 0;
    }
    FBuf[FOutputPos++] = static_cast<uint8_t>(c);
    ++FCFreq[c];
    if (c >= 256) {
        FBuf[FCpos] = static_cast<uint8_t>(FBuf[FCpos] | FOutputMask);
        FBuf[FOutputPos++] = static_cast<uint8_t>(p >> 8);
        FBuf[FOutputPos++] = static_cast<uint8_t>(p);
        unsigned bitsLen = 0;
        while (p) {
            p >>= 1;
            ++bitsLen;
        }
        ++FPFreq[bitsLen];
    }
}

int TLh5Encoder::CLenCount() const
{
    int n = NC;
    while (n > 0 && FCLen[n - 1] == 0)
        --n;
    return n;
}

template <class Fn>
void TLh5Encoder::ForEachCLen(int n, Fn&& visit) const
{
    int i = 0;
    while (i < n) {
        const int k = FCLen[i++];
        int count = 1;
        if (k == 0)
            while (i < n && FCLen[i] == 0) {
                ++i;
                ++count;
            }
        visit(k, count);
    }
}

void TLh5Encoder::CountTFreq()
{
    for (int i = 0; i < NT; ++i)
        FTFreq[i] = 0;
    ForEachCLen(CLenCount(), [this](int k, int count) {
        if (k != 0)
            ++FTFreq[k + 2];
        else if (count <= 2)
            FTFreq[0] = static_cast<uint16_t>(FTFreq[0] + count);
        else if (count <= 18)
            ++FTFreq[1];
        else if (count == 19) {
            ++FTFreq[0];
            ++FTFreq[1];
        } else
            ++FTFreq[2];
    });
}

void TLh5Encoder::WritePtLen(int n, int countBits, int special)
{
    while (n > 0 && FPtLen[n - 1] == 0)
        --n;
    FBits.Put(countBits, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        const int k = FPtLen[i++];
        if (k <= 6)
            FBits.Put(3, static_cast<uint32_t>(k));
        else
            FBits.Put(k - 3, (1u << (k - 3)) - 2);
        if (i == special) {
            while (i < 6 && FPtLen[i] == 0)
                ++i;
            FBits.Put(2, static_cast<uint32_t>(i - 3) & 3);
        }
    }
}

void TLh5Encoder::WriteCLen()
{
    const int n = CLenCount();
    FBits.Put(CBit, static_cast<uint32_t>(n));
    ForEachCLen(n, [this](int k, int count) {
        if (k != 0) {
            FBits.Put(FPtLen[k + 2], FPtCode[k + 2]);
        } else if (count <= 2) {
            for (int j = 0; j < count; ++j)
                FBits.Put(FPtLen[0], FPtCode[0]);
        } else if (count <= 18) {
            FBits.Put(FPtLen[1], FPtCode[1]);
            FBits.Put(4, static_cast<uint32_t>(count - 3));
        } else if (count == 19) {
            FBits.Put(FPtLen[0], FPtCode[0]);
            FBits.Put(FPtLen[1], FPtCode[1]);
            FBits.Put(4, 15);
        } else {
            FBits.Put(FPtLen[2], FPtCode[2]);
            FBits.Put(CBit, static_cast<uint32_t>(count - 20));
        }
    });
}

void TLh5Encoder::EncodeP(unsigned p)
{
    unsigned c = 0;
    for (unsigned q = p; q; q >>= 1)
        ++c;
    FBits.Put(FPtLen[c], FPtCode[c]);
    if (c > 1)
        FBits.Put(static_cast<int>(c) - 1, p & (0xFFFFu >> (17 - c)));
}

void TLh5Encoder::SendBlock()
{
    unsigned root = static_cast<unsigned>(FBuilder.Make(NC, FCFreq, FCLen, FCCode));
    const unsigned size = FCFreq[root];
    FBits.Put(16, size);
    if (root >= static_cast<unsigned>(NC)) {
        CountTFreq();
        root = static_cast<unsigned>(FBuilder.Make(NT, FTFreq, FPtLen, FPtCode));
        if (root >= static_cast<unsigned>(NT)) {
            WritePtLen(NT, TBit, 3);
        } else {
            FBits.Put(TBit, 0);
            FBits.Put(TBit, root);
        }
        WriteCLen();
    } else {
        FBits.Put(TBit, 0);
        FBits.Put(TBit, 0);
        FBits.Put(CBit, 0);
        FBits.Put(CBit, root);
    }
    root = static_cast<unsigned>(FBuilder.Make(NP, FPFreq, FPtLen, FPtCode));
    if (root >= static_cast<unsigned>(NP)) {
        WritePtLen(NP, PBit, -1);
    } else {
        FBits.Put(PBit, 0);
        FBits.Put(PBit, root);
    }
    unsigned pos = 0;
    unsigned flags = 0;
    const uint8_t* buf = FBuf;
    for (unsigned i = 0; i < size; ++i) {
        if (i % 8 == 0)
            flags = buf[pos++];
        else
            flags <<= 1;
        if (flags & 0x80) {
            EncodeC(buf[pos++] + 256u);
            unsigned k = static_cast<unsigned>(buf[pos++]) << 8;
            k += buf[pos++];
            EncodeP(k);
        } else {
            EncodeC(buf[pos++]);
        }
    }
    for (int i = 0; i < NC; ++i)
        FCFreq[i] = 0;
    for (int i = 0; i < NP; ++i)
        FPFreq[i] = 0;
}

void TLh5Encoder::Run()
{
    for (int i = StartPos; i < TextSize; ++i)
        FText[i] = 0x20;
    FRemainder = FIO.ReadBlock(&FText[StartPos], DicSize);
    if (FRemainder == 0)
        return;
    FPos = StartPos;
    FMatchLen = 0;
    FMatchPos = 0;
    InsertNode();
    while (FRemainder > 0) {
        const unsigned lastLen = FMatchLen;
        const unsigned lastPos = FMatchPos;
        GetNextMatch();
        if (FMatchLen > static_cast<unsigned>(FRemainder))
            FMatchLen = static_cast<unsigned>(FRemainder);
        if (FMatchLen > lastLen || lastLen < Threshold) {
            Output(FText[FPos - 1], 0);
        } else {
            Output(lastLen + (256 - Threshold), (FPos - lastPos - 2) & (DicSize - 1));
            for (unsigned k = lastLen - 1; k > 0; --k)
                GetNextMatch();
            if (FMatchLen > static_cast<unsigned>(FRemainder))
                FMatchLen = static_cast<unsigned>(FRemainder);
        }
    }
    SendBlock();
    FBits.Put(7, 0);
}

} // namespace

void Lh5Encode(TCodecIO& io, TLh5Workspace& workspace)
{
    auto encoder = std::make_unique<TLh5Encoder>(io, workspace.State());
    encoder->Run();
}

void Lh5Encode(TCodecIO& io)
{
    TLh5Workspace workspace;
    Lh5Encode(io, workspace);
}

} // namespace compress_detail
