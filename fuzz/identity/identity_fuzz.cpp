// An adapter list and a remembered address decoded from the input: the chosen
// address must follow the preference order; the digest must not depend on how
// its input is split across updates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "identity/adapter_selection.h"
#include "identity/id_text.h"
#include "identity/md5.h"

namespace {

using psp::AdapterEntry;
using psp::AddressBlock;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void Bytes(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = Byte();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

AddressBlock Padded(const AdapterEntry& a) {
  AddressBlock block{};
  std::memcpy(block.data(), a.address.data(), std::min<uint32_t>(a.addressLength, 8));
  return block;
}

bool Remembered(const AdapterEntry& a, const AddressBlock& stored) {
  const uint32_t n = std::min<uint32_t>(a.addressLength, 8);
  return std::memcmp(a.address.data(), stored.data(), n) == 0;
}

AddressBlock Expected(const std::vector<AdapterEntry>& adapters, const AddressBlock* stored) {
  std::vector<const AdapterEntry*> usable;
  for (const AdapterEntry& a : adapters)
    if (!psp::IsZeroAddress(Padded(a))) usable.push_back(&a);
  if (stored != nullptr)
    for (const AdapterEntry* a : usable)
      if (Remembered(*a, *stored)) return Padded(*a);
  for (bool wantVirtual : {false, true})
    for (const AdapterEntry* a : usable)
      if (psp::IsVirtualAdapter(a->description ? a->description->c_str() : nullptr) ==
          wantVirtual)
        return Padded(*a);
  return {};
}

void CheckSelection(Input& in) {
  const uint8_t flags = in.Byte();
  AddressBlock stored{};
  in.Bytes(stored.data(), stored.size());
  std::vector<AdapterEntry> adapters;
  while (!in.empty() && adapters.size() < 16) {
    AdapterEntry a;
    const uint8_t entryFlags = in.Byte();
    // Mostly short lengths, sometimes beyond the 8-byte field.
    a.addressLength = (entryFlags & 0x80) ? in.Byte() : (entryFlags >> 4) & 0x7;
    in.Bytes(a.address.data(), a.address.size());
    if (entryFlags & 1) {
      std::string text(in.Byte() % 24, '\0');
      for (char& c : text) c = static_cast<char>(in.Byte() | 1);  // no embedded terminator
      a.description = text;
    }
    adapters.push_back(std::move(a));
  }

  const AddressBlock* storedArg = (flags & 1) ? &stored : nullptr;
  const AddressBlock chosen = psp::ChooseAdapterAddress(adapters, storedArg);
  if (chosen != Expected(adapters, storedArg)) std::abort();

  std::wstring id;
  psp::ComposeId(id, psp::InstallKey{}, chosen);
  if (id.size() != psp::kMachineIdLength) std::abort();
  for (wchar_t c : id)
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) std::abort();
  if ((id.back() == L'1') == psp::IsZeroAddress(chosen)) std::abort();
}

void CheckDigestSplits(const uint8_t* data, size_t size) {
  psp::Md5 whole;
  whole.Update(data, size);
  const psp::Md5Digest expected = whole.Final();

  const size_t a = size == 0 ? 0 : data[0] % (size + 1);
  const size_t b = a + (size - a == 0 ? 0 : data[size - 1] % (size - a + 1));
  psp::Md5 pieces;
  pieces.Update(data, a);
  pieces.Update(data + a, b - a);
  pieces.Update(data + b, size - b);
  if (pieces.Final() != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  CheckSelection(in);
  CheckDigestSplits(data, size);
  return 0;
}
