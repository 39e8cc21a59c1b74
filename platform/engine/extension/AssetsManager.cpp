#include "extension/AssetsManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/ZipFile.h"
#include "network/Downloader.h"
#include "network/HttpTransport.h"
#include "platform/FileUtils.h"

namespace cc::extension {

namespace fs = std::filesystem;

const char* const AssetsManager::kVersionFileName = "version";

namespace {

const char* const kPackageName = "package.zip";
// A version file is one short line of text.
constexpr int64_t kMaxVersionBytes = 256;
// The connection time-out when none is set, and how much longer the whole
// version file transfer may take.
constexpr long kDefaultConnectSeconds = 30;
constexpr long kVersionFileExtraSeconds = 5;

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

} // namespace

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback)
{
    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    manager->_errorCallback = std::move(errorCallback);
    manager->_progressCallback = std::move(progressCallback);
    manager->_successCallback = std::move(successCallback);
    manager->autorelease();
    return manager;
}

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _packageUrl(packageUrl ? packageUrl : ""), _versionFileUrl(versionFileUrl ? versionFileUrl : "")
{
    setStoragePath(storagePath);
}

AssetsManager::~AssetsManager()
{
    network::HttpTransport::getInstance().cancel(_versionCheck);
    _downloader.reset();
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate)
{
    _delegateHolder = dynamic_cast<Ref*>(delegate);
    _delegate = delegate;
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    std::string folder = storagePath ? storagePath : "";
    if (folder.empty() || folder[0] != '/')
        folder = FileUtils::getInstance()->getWritablePath() + folder;
    if (folder.back() != '/')
        folder += '/';
    _storagePath = folder;
}

std::string AssetsManager::getVersion()
{
    std::ifstream in(_storagePath + kVersionFileName);
    std::string version;
    std::getline(in, version);
    return trimmed(version);
}

void AssetsManager::deleteVersion()
{
    std::error_code error;
    fs::remove(_storagePath + kVersionFileName, error);
}

void AssetsManager::reportError(ErrorCode code)
{
    retain();
    if (_errorCallback)
        _errorCallback(static_cast<int>(code));
    if (_delegate)
        _delegate->onUpdateError(static_cast<int>(code));
    autorelease();
}

void AssetsManager::reportProgress(int percent)
{
    retain();
    if (_progressCallback)
        _progressCallback(percent);
    if (_delegate)
        _delegate->onUpdateProgress(percent);
    autorelease();
}

void AssetsManager::reportSuccess()
{
    retain();
    if (_successCallback)
        _successCallback();
    if (_delegate)
        _delegate->onUpdateSuccess();
    autorelease();
}

network::TransferOptions AssetsManager::versionRequest() const
{
    network::TransferOptions options;
    options.url = _versionFileUrl;
    options.connectTimeoutSeconds = _connectionTimeout > 0 ? long(_connectionTimeout) : kDefaultConnectSeconds;
    options.timeoutMilliseconds = (options.connectTimeoutSeconds + kVersionFileExtraSeconds) * 1000;
    options.failOnHttpError = true;
    options.maxBodyBytes = kMaxVersionBytes;
    return options;
}

bool AssetsManager::takeVersion(const network::TransferResult& result)
{
    if (result.code != 0) {
        reportError(ErrorCode::NETWORK);
        return false;
    }
    _serverVersion = trimmed(result.body);
    if (_serverVersion.empty() || _serverVersion == getVersion()) {
        reportError(ErrorCode::NO_NEW_VERSION);
        return false;
    }
    return true;
}

bool AssetsManager::checkUpdate()
{
    if (_versionFileUrl.empty())
        return false;
    return takeVersion(network::HttpTransport::getInstance().perform(versionRequest()));
}

void AssetsManager::update()
{
    if (_downloading || _versionFileUrl.empty())
        return;
    _downloading = true;
    auto checked = [this](network::TransferResult& result) {
        _versionCheck.reset();
        _downloading = false;
        if (takeVersion(result))
            downloadPackage();
    };
    _versionCheck = network::HttpTransport::getInstance().submit(versionRequest(), std::move(checked));
}

void AssetsManager::downloadPackage()
{
    std::error_code error;
    fs::create_directories(_storagePath, error);
    if (error) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    const std::string archive = _storagePath + kPackageName;
    fs::remove(archive, error);
    fs::remove(archive + ".tmp", error);
    _downloading = true;
    if (!_downloader) {
        _downloader = std::make_unique<network::Downloader>();
        _downloader->onTaskProgress = [this](const network::DownloadTask&, int64_t, int64_t received,
                                             int64_t expected) {
            if (expected > 0)
                reportProgress(static_cast<int>(received * 100 / expected));
        };
        _downloader->onFileTaskSuccess = [this](const network::DownloadTask&) { onPackage(true); };
        _downloader->onTaskError = [this](const network::DownloadTask&, int, int, const std::string&) {
            onPackage(false);
        };
    }
    _downloader->createDownloadFileTask(_packageUrl, archive, "", kMaxPackageBytes);
}

// Unpacked into the storage folder, then the version is stored: a package
// that does not unpack leaves the stored version as it was.
void AssetsManager::onPackage(bool ok)
{
    _downloading = false;
    const std::string archive = _storagePath + kPackageName;
    std::error_code error;
    if (!ok) {
        // No download resumes: nothing of it is kept.
        fs::remove(archive + ".tmp", error);
        reportError(ErrorCode::NETWORK);
        return;
    }
    const bool unpacked = extractZipArchive(archive, _storagePath);
    fs::remove(archive, error);
    if (!unpacked) {
        reportError(ErrorCode::UNCOMPRESS);
        return;
    }
    std::ofstream out(_storagePath + kVersionFileName, std::ios::trunc);
    out << _serverVersion << '\n';
    out.close();
    if (!out) {
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    reportProgress(100);
    reportSuccess();
}

} // namespace cc::extension
