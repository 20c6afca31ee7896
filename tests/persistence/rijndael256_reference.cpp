/*
 * Computes single Rijndael blocks from the arithmetic in GF(2^8) upwards, with no precomputed
 * tables in the source. A block is laid out as a state of 4 rows by 8 columns, and the key is
 * expanded into one group of 8 words for each key addition. Encryption runs substitution, row
 * shift, column mix and key addition over the state; decryption undoes them in reverse. The only
 * shared state is the pair of substitution boxes, built on first use.
 */
#include "persistence/rijndael256_reference.h"

namespace reference {

namespace {

constexpr int rows = 4;
constexpr int columns = 8;  // Nb: a 256-bit block
constexpr int keyWords = 8;  // Nk: a 256-bit key
constexpr int roundCount = 14;  // Nr = max(Nb, Nk) + 6
// The 8-column block shifts its last two rows by 3 and 4, where the 4-column block of AES uses 2
// and 3.
constexpr int shiftOffsets[rows] = {0, 1, 3, 4};  // row shifts for an 8-column block

using State = std::array<std::array<std::uint8_t, columns>, rows>;
using Word = std::array<std::uint8_t, 4>;

// Multiplies by x in GF(2^8). A bit pushed out at the top is reduced with 0x1b: 0x80 becomes
// 0x100, and after the XOR and the cast 0x1b.
std::uint8_t xtime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Adds up the doublings of a that the set bits of b select, with XOR as addition. For 3 times 7
// that is 3 ^ 6 ^ 12 = 9.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

// Zero has no inverse and maps to itself by the cipher's definition. Every other byte has exactly
// one, so the search finds it.
std::uint8_t inverse(std::uint8_t a) {
    if (a == 0) return 0;
    for (int candidate = 1; candidate < 256; ++candidate)
        if (multiply(a, static_cast<std::uint8_t>(candidate)) == 1) return static_cast<std::uint8_t>(candidate);
    return 0;
}

std::uint8_t rotateLeft(std::uint8_t a, int bits) {
    return static_cast<std::uint8_t>((a << bits) | (a >> (8 - bits)));
}

// For a = 1 the inverse is 1, the rotations give 1 ^ 2 ^ 4 ^ 8 ^ 16 = 0x1f, and 0x1f ^ 0x63 =
// 0x7c.
std::uint8_t substitute(std::uint8_t a) {
    std::uint8_t b = inverse(a);
    return static_cast<std::uint8_t>(b ^ rotateLeft(b, 1) ^ rotateLeft(b, 2) ^ rotateLeft(b, 3) ^ rotateLeft(b, 4) ^
                                     0x63);
}

// The searches above are slow; the boxes are worked out once so the cross-check stays quick.
struct Boxes {
    std::array<std::uint8_t, 256> forward{};
    std::array<std::uint8_t, 256> backward{};
    Boxes() {
        for (int a = 0; a < 256; ++a) {
            forward[a] = substitute(static_cast<std::uint8_t>(a));
            // The substitution is one-to-one, so the 256 passes fill every entry of the backward
            // box.
            backward[forward[a]] = static_cast<std::uint8_t>(a);
        }
    }
};

const Boxes& boxes() {
    static const Boxes computed;
    return computed;
}

std::uint8_t substituteByte(std::uint8_t a) { return boxes().forward[a]; }
std::uint8_t substituteInverse(std::uint8_t a) { return boxes().backward[a]; }

// Yields 8 * 15 = 120 words, and round n uses words 8n to 8n + 7. The first eight are the key
// itself; each later one is the word eight places back XORed with a value made from its
// predecessor.
std::array<Word, columns*(roundCount + 1)> expandKey(const Key& key) {
    std::array<Word, columns*(roundCount + 1)> words{};
    for (int i = 0; i < keyWords; ++i)
        for (int r = 0; r < rows; ++r) words[i][r] = key[4 * i + r];
    std::uint8_t roundConstant = 1;
    for (int i = keyWords; i < columns * (roundCount + 1); ++i) {
        Word temp = words[i - 1];
        if (i % keyWords == 0) {
            // The right-hand side is built in full before the assignment, so the rotation reads
            // the old bytes.
            temp = {substituteByte(temp[1]), substituteByte(temp[2]), substituteByte(temp[3]), substituteByte(temp[0])};
            temp[0] ^= roundConstant;
            // Doubles every eighth word: 1 at word 8, 0x80 at word 64, and reduced to 0x1b at word
            // 72.
            roundConstant = xtime(roundConstant);
        } else if (i % keyWords == 4) {
            for (auto& byte : temp) byte = substituteByte(byte);
        }
        for (int r = 0; r < rows; ++r) words[i][r] = words[i - keyWords][r] ^ temp[r];
    }
    return words;
}

State toState(const Block& block) {
    State state{};
    // Bytes fill the state column by column: byte 5 lands in row 1 of column 1.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) state[r][c] = block[4 * c + r];
    return state;
}

Block toBlock(const State& state) {
    Block block{};
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) block[4 * c + r] = state[r][c];
    return block;
}

void addRoundKey(State& state, const std::array<Word, columns*(roundCount + 1)>& words, int round) {
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) state[r][c] ^= words[round * columns + c][r];
}

void shiftRows(State& state, bool inverseDirection) {
    for (int r = 1; r < rows; ++r) {
        std::array<std::uint8_t, columns> row{};
        for (int c = 0; c < columns; ++c) {
            // In row 2, column 6 takes its byte from (6 + 3) % 8 = 1, and the inverse takes column
            // 1 from (1 - 3 + 8) % 8 = 6. Adding columns keeps the left side of % from going
            // negative.
            int from = inverseDirection ? (c - shiftOffsets[r] + columns) % columns : (c + shiftOffsets[r]) % columns;
            row[c] = state[r][from];
        }
        state[r] = row;
    }
}

void mixColumns(State& state, const std::uint8_t (&matrix)[rows]) {
    for (int c = 0; c < columns; ++c) {
        std::uint8_t column[rows];
        // The column is copied first because each result overwrites a byte that the following rows
        // still need.
        for (int r = 0; r < rows; ++r) column[r] = state[r][c];
        for (int r = 0; r < rows; ++r) {
            std::uint8_t sum = 0;
            // matrix is only the first row; each further row is the one above rotated right by
            // one, so {2, 3, 1, 1} gives {1, 2, 3, 1} for row 1.
            for (int k = 0; k < rows; ++k) sum ^= multiply(matrix[(k - r + rows) % rows], column[k]);
            state[r][c] = sum;
        }
    }
}

constexpr std::uint8_t mixMatrix[rows] = {2, 3, 1, 1};
constexpr std::uint8_t unmixMatrix[rows] = {14, 11, 13, 9};

}  // namespace

Block encryptBlock(const Key& key, const Block& plain) {
    const auto words = expandKey(key);
    State state = toState(plain);
    addRoundKey(state, words, 0);
    for (int round = 1; round <= roundCount; ++round) {
        for (auto& row : state)
            for (auto& byte : row) byte = substituteByte(byte);
        shiftRows(state, false);
        // The last round has no column mix, which is why decryption starts with a bare key
        // addition.
        if (round != roundCount) mixColumns(state, mixMatrix);
        addRoundKey(state, words, round);
    }
    return toBlock(state);
}

Block decryptBlock(const Key& key, const Block& cipher) {
    const auto words = expandKey(key);
    State state = toState(cipher);
    addRoundKey(state, words, roundCount);
    for (int round = roundCount - 1; round >= 0; --round) {
        shiftRows(state, true);
        for (auto& row : state)
            for (auto& byte : row) byte = substituteInverse(byte);
        addRoundKey(state, words, round);
        // Encryption mixes before it adds the key, so the key comes off first here. Round 0 has no
        // mix to undo.
        if (round != 0) mixColumns(state, unmixMatrix);
    }
    return toBlock(state);
}

}  // namespace reference
