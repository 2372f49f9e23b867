// The one choice of instruction set for every family's kernels. The processor is asked once, as
// the module loads; a family keeps a table of its kernels for each variant it has, and runs the
// widest this processor can. SSE2 is the baseline of every target: x86-64 has it, and the DLL is
// built to require it. Wider variants are compiled, each in its own file, for their instruction
// set and reached only through this choice.
#pragma once

enum class KernelVariant { Scalar, Sse2, Ssse3, Avx2 };

constexpr int kKernelVariants = 4;

// Whether this processor runs the kernels of `variant`.
bool processorRuns(KernelVariant variant);

// The widest variant this processor runs.
KernelVariant widestVariant();

// A family's kernel tables, one a variant, null for a variant the family has no kernels of;
// every family has a scalar or an SSE2 table.
template <class Table> class VariantTables {
  public:
    constexpr VariantTables(const Table* scalar, const Table* sse2, const Table* ssse3,
                            const Table* avx2)
        : tables_{scalar, sse2, ssse3, avx2} {}

    // The kernels of `variant`, or null when the family has none or this processor cannot run
    // them.
    const Table* of(KernelVariant variant) const {
        return processorRuns(variant) ? tables_[int(variant)] : nullptr;
    }

    // The kernels of the widest variant this processor runs that the family has.
    const Table& widest() const {
        int v = int(widestVariant());
        while (tables_[v] == nullptr)
            --v;
        return *tables_[v];
    }

  private:
    const Table* tables_[kKernelVariants];
};
