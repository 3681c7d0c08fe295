# Serves the page's files from the package's assets/www under
# https://appassets.androidplatform.net/, with their proper types (.wasm as application/wasm):
# a page loaded from file:// could not fetch its own files. Other hosts go to the network.
.class public Lba/gulpo/app/AssetClient;
.super Landroid/webkit/WebViewClient;
.source "AssetClient.smali"

.field private final assets:Landroid/content/res/AssetManager;
.field private final activity:Lba/gulpo/app/MainActivity;

.method public constructor <init>(Lba/gulpo/app/MainActivity;)V
    .registers 3
    invoke-direct {p0}, Landroid/webkit/WebViewClient;-><init>()V
    iput-object p1, p0, Lba/gulpo/app/AssetClient;->activity:Lba/gulpo/app/MainActivity;
    invoke-virtual {p1}, Lba/gulpo/app/MainActivity;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v0
    iput-object v0, p0, Lba/gulpo/app/AssetClient;->assets:Landroid/content/res/AssetManager;
    return-void
.end method

# The page's renderer was killed (low memory in the background) or crashed: without this the
# whole app would go down with it. The activity replaces the page; true says it was handled.
.method public onRenderProcessGone(Landroid/webkit/WebView;Landroid/webkit/RenderProcessGoneDetail;)Z
    .registers 4
    iget-object v0, p0, Lba/gulpo/app/AssetClient;->activity:Lba/gulpo/app/MainActivity;
    invoke-virtual {v0, p1}, Lba/gulpo/app/MainActivity;->pageGone(Landroid/webkit/WebView;)V
    const/4 v0, 0x1
    return v0
.end method

.method public shouldInterceptRequest(Landroid/webkit/WebView;Landroid/webkit/WebResourceRequest;)Landroid/webkit/WebResourceResponse;
    .registers 10

    invoke-interface {p2}, Landroid/webkit/WebResourceRequest;->getUrl()Landroid/net/Uri;
    move-result-object v0
    const-string v1, "appassets.androidplatform.net"
    invoke-virtual {v0}, Landroid/net/Uri;->getHost()Ljava/lang/String;
    move-result-object v2
    invoke-virtual {v1, v2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-nez v2, :ours
    const/4 v0, 0x0
    return-object v0

    :ours
    invoke-virtual {v0}, Landroid/net/Uri;->getPath()Ljava/lang/String;
    move-result-object v1
    if-eqz v1, :index
    const-string v2, "/"
    invoke-virtual {v1, v2}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v2
    if-eqz v2, :named
    :index
    const-string v1, "/index.html"

    :named
    # Nothing outside assets/www.
    const-string v2, ".."
    invoke-virtual {v1, v2}, Ljava/lang/String;->contains(Ljava/lang/CharSequence;)Z
    move-result v2
    if-nez v2, :missing

    invoke-static {v1}, Lba/gulpo/app/AssetClient;->typeOf(Ljava/lang/String;)Ljava/lang/String;
    move-result-object v3
    # Text in UTF-8; binary files have no encoding.
    const/4 v6, 0x0
    const-string v2, "text/"
    invoke-virtual {v3, v2}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v2
    if-eqz v2, :open
    const-string v6, "utf-8"

    :open
    new-instance v2, Ljava/lang/StringBuilder;
    invoke-direct {v2}, Ljava/lang/StringBuilder;-><init>()V
    const-string v4, "www"
    invoke-virtual {v2, v4}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v2, v1}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    invoke-virtual {v2}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v2

    :try_start
    iget-object v4, p0, Lba/gulpo/app/AssetClient;->assets:Landroid/content/res/AssetManager;
    invoke-virtual {v4, v2}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v4
    :try_end
    .catch Ljava/io/IOException; {:try_start .. :try_end} :missing

    new-instance v5, Landroid/webkit/WebResourceResponse;
    invoke-direct {v5, v3, v6, v4}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/io/InputStream;)V
    return-object v5

    :missing
    new-instance v5, Landroid/webkit/WebResourceResponse;
    const-string v3, "text/plain"
    const/4 v6, 0x0
    invoke-direct {v5, v3, v6, v6}, Landroid/webkit/WebResourceResponse;-><init>(Ljava/lang/String;Ljava/lang/String;Ljava/io/InputStream;)V
    const/16 v3, 0x194
    const-string v4, "Not Found"
    invoke-virtual {v5, v3, v4}, Landroid/webkit/WebResourceResponse;->setStatusCodeAndReasonPhrase(ILjava/lang/String;)V
    return-object v5
.end method

# The type of a file by its ending.
.method private static typeOf(Ljava/lang/String;)Ljava/lang/String;
    .registers 3

    const-string v0, ".html"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :js
    const-string v0, "text/html"
    return-object v0

    :js
    const-string v0, ".js"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :wasm
    const-string v0, "text/javascript"
    return-object v0

    :wasm
    const-string v0, ".wasm"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :manifest
    const-string v0, "application/wasm"
    return-object v0

    :manifest
    const-string v0, ".webmanifest"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :png
    const-string v0, "application/manifest+json"
    return-object v0

    :png
    const-string v0, ".png"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :svg
    const-string v0, "image/png"
    return-object v0

    :svg
    const-string v0, ".svg"
    invoke-virtual {p0, v0}, Ljava/lang/String;->endsWith(Ljava/lang/String;)Z
    move-result v1
    if-eqz v1, :other
    const-string v0, "image/svg+xml"
    return-object v0

    :other
    const-string v0, "application/octet-stream"
    return-object v0
.end method
