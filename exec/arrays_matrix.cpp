// The "Arrays" operations on matrices: extents, transpose and multiply. A matrix cell is
// keyed "row,column"; a full matrix has a key for every pair inside its extents.
#include "exec/arrays.h"

#include <cmath>

namespace {

// Both ends are inclusive: minimum 1 and maximum 3 span three indices.
struct Extent {
    int32_t minimum, maximum;
};

// The integers of a key "a,b,..." into values (at most capacity); false when a piece is
// not an integer.
bool ParseKey(QKNameRef key, int32_t *values, uint32_t capacity, uint32_t &r_count) {
    QKStringRef text = QKNameGetString(key);
    uint32_t length = QKStringGetLength(text), start = 0, n = 0;
    for (;;) {
        uint32_t end = length;
        // Without a further comma the piece runs to the end of the text. "10,2" gives the piece at
        // 0 to 2, then start 3 and a last piece that ends at the length, 4.
        if (!QKStringFirstIndexOfChar(text, u',', start, kQKStringOptionExact, end) || end > length)
            end = length;
        QKNumberRef number = nullptr;
        // The capacity test comes before the store below, so a key with more pieces than values
        // can hold is refused instead of written past the end.
        if (n == capacity || !QKNumberParseSubstring(text, start, end - start, number))
            return false;
        // The number scan reads "-2" as an unsigned 32-bit integer; its low 32 bits are the
        // integer meant, as with any number fetched as an integer.
        double x = QKNumberFetchAsReal(number);
        // The range runs from the lowest signed to the highest unsigned 32-bit integer, so
        // 4294967294 passes and is fetched as -2. 1.5 fails the floor test.
        bool whole = x >= -2147483648.0 && x <= 4294967295.0 && x == std::floor(x);
        values[n] = whole ? QKNumberFetchAsInteger(number) : 0;
        // Released before the test so that the refusing path does not leak it.
        QKValueRelease(number);
        if (!whole)
            return false;
        n++;
        if (end == length)
            break;
        start = end + 1;
    }
    r_count = n;
    return true;
}

// Also the size of the callers' extents arrays; ParseKey's capacity keeps the count within it.
constexpr uint32_t kMaxDimensions = 64;

// The extents of every dimension; false when the keys are not lists of one length.
bool ComputeExtents(QKArrayRef array, Extent *extents, uint32_t &r_dimensions) {
    // Widens the extents key by key. The keys "1,1" and "2,3" give 1 to 2 for the first dimension
    // and 1 to 3 for the second. The caller's array must have room for kMaxDimensions entries.
    uint32_t position = 0, dimensions = 0;
    QKNameRef key;
    QKValueRef value;
    bool first = true;
    while (QKArrayIterate(array, position, key, value)) {
        int32_t values[kMaxDimensions];
        uint32_t count = 0;
        if (!ParseKey(key, values, kMaxDimensions, count) || (!first && count != dimensions))
            return false;
        for (uint32_t i = 0; i < count; i++) {
            // The first key sets both ends, so the comparisons below never read an unset extent.
            if (first)
                extents[i] = Extent{values[i], values[i]};
            extents[i].minimum = values[i] < extents[i].minimum ? values[i] : extents[i].minimum;
            extents[i].maximum = values[i] > extents[i].maximum ? values[i] : extents[i].maximum;
        }
        dimensions = count;
        first = false;
    }
    r_dimensions = dimensions;
    // An array without elements has no extents and counts as a failure.
    return !first;
}

// The cell at offsets i and j is cells[i * columns + j] and belongs to the key "row_base +
// i,column_base + j". Whoever receives a matrix with cells must deallocate them; MatrixShape
// leaves them null.
struct Matrix {
    uint32_t rows, columns;
    int32_t row_base, column_base;
    double *cells; // row-major
};

// Takes 64-bit numbers so that a base plus an offset is formed without 32-bit wrapping. Row -1 and
// column 2 give "-1,2", the plain decimal spelling that every lookup and store here uses.
bool CellKey(int64_t row, int64_t column, QKNameRef &r_key) {
    QKStringRef text = nullptr;
    return QKStringFormat(text, "%lld,%lld", (long long)row, (long long)column) && QKNameCreateAndRelease(text, r_key);
}

// The shape of a full two-dimensional matrix; false otherwise.
bool MatrixShape(QKArrayRef array, Matrix &r_matrix) {
    Extent extents[kMaxDimensions];
    uint32_t dimensions = 0;
    if (!ComputeExtents(array, extents, dimensions) || dimensions != 2)
        return false;
    // Widened before the subtraction, since the distance between two 32-bit ends may not fit 32
    // bits.
    int64_t rows = int64_t(extents[0].maximum) - extents[0].minimum + 1;
    int64_t columns = int64_t(extents[1].maximum) - extents[1].minimum + 1;
    // A matching count does not prove that every cell is there. The keys "1,1", "01,1", "1,2" and
    // "2,2" span 2 by 2 and number four, yet "2,1" is missing, so FetchCell can still fail later.
    if (rows * columns != int64_t(QKArrayGetCount(array)))
        return false;
    r_matrix = Matrix{uint32_t(rows), uint32_t(columns), extents[0].minimum, extents[1].minimum, nullptr};
    return true;
}

// Looks up the cell at the offsets from the bases; false when it is missing.
bool FetchCell(QKArrayRef array, const Matrix &m, uint32_t row, uint32_t column, bool case_sensitive,
               QKValueRef &r_value) {
    // The key is rebuilt from numbers, so an element stored under "01,1" is not found as "1,1".
    // The key is released on both outcomes; the callers do not release the value.
    QKNameRef key = nullptr;
    bool found = CellKey(int64_t(m.row_base) + row, int64_t(m.column_base) + column, key) &&
                 QKArrayFetchValue(array, case_sensitive, key, r_value);
    QKValueRelease(key);
    return found;
}

// A full matrix of real numbers; false for anything else (r_matrix.cells null).
bool MatrixFromArray(QKExecutionContext &ctx, QKArrayRef array, Matrix &r_matrix) {
    if (!MatrixShape(array, r_matrix))
        return false;
    size_t count = size_t(r_matrix.rows) * r_matrix.columns;
    if (!QKMemoryAllocate(sizeof(double) * count, r_matrix.cells))
        return false;
    for (uint32_t i = 0; i < r_matrix.rows; i++)
        for (uint32_t j = 0; j < r_matrix.columns; j++) {
            QKValueRef value = nullptr;
            if (!FetchCell(array, r_matrix, i, j, ctx.caseSensitive, value) ||
                !ctx.convertToReal(value, r_matrix.cells[size_t(i) * r_matrix.columns + j])) {
                // Freed and set to null here, so the caller can deallocate the cells whatever the
                // outcome.
                QKMemoryDeallocate(r_matrix.cells);
                r_matrix.cells = nullptr;
                return false;
            }
        }
    return true;
}

bool StoreCell(QKArrayRef array, int64_t row, int64_t column, QKValueRef value) {
    QKNameRef key = nullptr;
    bool ok = CellKey(row, column, key) && QKArrayStoreValue(array, false, key, value);
    QKValueRelease(key);
    return ok;
}

// On failure a partly filled array may remain in r_array, and the caller has to release it.
bool ArrayFromMatrix(const Matrix &m, QKArrayRef &r_array) {
    if (!QKArrayCreateMutable(r_array))
        return false;
    for (uint32_t i = 0; i < m.rows; i++)
        for (uint32_t j = 0; j < m.columns; j++) {
            QKNumberRef number = nullptr;
            bool ok = QKNumberCreateWithReal(m.cells[size_t(i) * m.columns + j], number) &&
                      StoreCell(r_array, int64_t(m.row_base) + i, int64_t(m.column_base) + j, number);
            QKValueRelease(number);
            if (!ok)
                return false;
        }
    return true;
}

// Cells of the product, each summed in increasing k.
bool Multiply(const Matrix &a, const Matrix &b, Matrix &r_product) {
    // Needs a.columns equal to b.rows, which the caller checks: 2 by 3 times 3 by 4 gives 2 by 4.
    // The bases can come from the left side because the caller also requires both sides to share
    // them.
    r_product = Matrix{a.rows, b.columns, a.row_base, a.column_base, nullptr};
    uint64_t count = uint64_t(a.rows) * b.columns;
    // Counted in 64 bits, so the limit of 536870911 cells is tested before the byte size is
    // formed.
    if (count > UINT32_MAX / sizeof(double) || !QKMemoryAllocate(size_t(count) * sizeof(double), r_product.cells))
        return false;
    for (uint32_t i = 0; i < a.rows; i++)
        for (uint32_t j = 0; j < b.columns; j++) {
            double sum = 0;
            // Row i of the left against column j of the right: the row 1, 2 and the column 5, 7
            // give 1 * 5 + 2 * 7 = 19.
            for (uint32_t k = 0; k < a.columns; k++)
                sum += a.cells[size_t(i) * a.columns + k] * b.cells[size_t(k) * b.columns + j];
            r_product.cells[size_t(i) * b.columns + j] = sum;
        }
    return true;
}

} // namespace

void QKArraysEvalExtents(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text) {
    Extent extents[kMaxDimensions];
    uint32_t dimensions = 0;
    r_text = nullptr;
    // Unsuitable keys and an empty array are no error here: the text is empty and the status
    // untouched.
    if (!ComputeExtents(array, extents, dimensions)) {
        r_text = QKValueRetain(kQKEmptyString);
        return;
    }
    QKStringRef text = nullptr;
    bool ok = QKStringCreateMutable(0, text);
    // The line feed goes before every line but the first, so the text has none at its end.
    for (uint32_t i = 0; ok && i < dimensions; i++)
        ok = QKStringAppendFormat(text, i == 0 ? "%d,%d" : "\n%d,%d", extents[i].minimum, extents[i].maximum);
    if (!ok || !QKStringCopyAndRelease(text, r_text)) {
        if (r_text == nullptr)
            QKValueRelease(text);
        r_text = nullptr;
        ctx.status = kQKExecutionStatusError;
    }
}

void QKArraysEvalTransposeMatrix(QKExecutionContext &ctx, QKArrayRef array, QKArrayRef &r_result) {
    r_result = nullptr;
    Matrix m;
    // An empty array has no shape, so it raises the error as well.
    if (!MatrixShape(array, m)) {
        ctx.legacyThrow(kQKArraysErrorTranspose);
        return;
    }
    QKArrayRef result = nullptr;
    if (!QKArrayCreateMutable(result)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    for (uint32_t i = 0; i < m.rows; i++)
        for (uint32_t j = 0; j < m.columns; j++) {
            QKValueRef value = nullptr;
            if (!FetchCell(array, m, i, j, ctx.caseSensitive, value)) {
                QKValueRelease(result);
                ctx.legacyThrow(kQKArraysErrorTranspose);
                return;
            }
            // The bases change places along with the offsets: the cell "2,5" is stored as "5,2".
            // Values are stored as fetched, without conversion to numbers, so cells of text can be
            // transposed too.
            if (!StoreCell(result, int64_t(m.column_base) + j, int64_t(m.row_base) + i, value)) {
                QKValueRelease(result);
                ctx.status = kQKExecutionStatusError;
                return;
            }
        }
    r_result = result;
}

void QKArraysEvalMatrixMultiply(QKExecutionContext &ctx, QKArrayRef left, QKArrayRef right, QKArrayRef &r_result) {
    r_result = nullptr;
    // Must come before the shape checks, which refuse an empty array. If just one side is empty,
    // the call raises 305.
    if (QKArrayIsEmpty(left) && QKArrayIsEmpty(right)) {
        r_result = static_cast<QKArrayRef>(QKValueRetain(kQKEmptyArray));
        return;
    }
    // Zeroed so that the cells of a matrix the short-circuited steps never reach are null when
    // deallocated below.
    Matrix a = {}, b = {}, product = {};
    bool fits = MatrixFromArray(ctx, left, a) && MatrixFromArray(ctx, right, b) && a.columns == b.rows &&
                a.row_base == b.row_base && a.column_base == b.column_base;
    QKArrayRef result = nullptr;
    bool ok = fits && Multiply(a, b, product) && ArrayFromMatrix(product, result);
    QKMemoryDeallocate(a.cells);
    QKMemoryDeallocate(b.cells);
    QKMemoryDeallocate(product.cells);
    if (!fits) {
        ctx.legacyThrow(kQKArraysErrorMatrixMultiply);
    } else if (!ok) {
        // May be null or partly filled, depending on the step that failed.
        QKValueRelease(result);
        ctx.status = kQKExecutionStatusError;
    } else {
        r_result = result;
    }
}
