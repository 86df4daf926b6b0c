#include "driver/uploader_launch.h"

namespace psp {

std::wstring UploaderServerAddress() {
  return L"http://" PSP_UPLOAD_HOST L"/RudeVevuVavavezu/rova_dump/__utm.gif";
}

std::wstring UploaderPath(const std::wstring& installDir) {
  return installDir + L"\\vuvoruze.exe";
}

std::optional<std::wstring> BuildUploaderCommandLine(const std::wstring& installDir,
                                                     const std::wstring& reportPath,
                                                     const std::wstring& serverAddress) {
  if (installDir.find(L'"') != std::wstring::npos || reportPath.find(L'"') != std::wstring::npos)
    return std::nullopt;
  // Two spaces before /server_address: the receiving side has always seen it so.
  return L"\"" + UploaderPath(installDir) + L"\" /reportlog \"" + reportPath +
         L"\"  /server_address \"" + serverAddress + L"\" /dump_channel 300";
}

}  // namespace psp
