<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Tamam</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>摄像头权限</source>
        <translation>Kamera izni</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Kamera erişimine izin verilmiyor. Sistem ayarları açılsın mı?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera, sistem veya kuruluşunuz tarafından kısıtlanmış</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>İzin işlemi gerçekleştirilemedi. Lütfen daha sonra yeniden deneyin</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Barkod</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Barkod tarama: tek veya çoklu kod okuma, çeşitli çıktı biçimleri</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Ön ek girin</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Tara</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Barkod tanıma kullanılamıyor</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Kamera görüntüsü alınamıyor</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Barkod tanınmadı</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Kaydetme başarısız: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Barkod veya web adresi tanınmadı</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Okunan: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Kenarları siz onayladınız; sayfa kenarlarının ve metnin eksiksiz olduğunu denetleyin.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Sırt, sol ve sağ sayfa arasında kesintisiz uzanmalı; geri dönemez ve kesişemez.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Sırt kontrol noktalarını fotoğrafın içine yerleştirin.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Bir eğri fotoğrafın dışına taşıyor veya başka bir eğriyle kesişiyor; kenar eğrilerini ve sırtı ayarlayın.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Dört köşe fotoğrafın içinde olmalı; kesişemez veya üst üste binemez.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Sayfa kenarları geçersiz veya kesik; köşeleri, eğrileri ve sırtı ayarlayın.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Sayfa alanını ayarla</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Köşeleri ve sırtı ayarlamak için yuvarlak noktaları, kenarları ayarlamak için kare noktaları sürükleyin; kare noktaya çift tıklamak kenarını düzleştirir. Tekerlek yakınlaştırır, orta düğme veya Boşluk ile sürükleme kaydırır; Ctrl+Z geri al, Ctrl+Y yinele, Ctrl+0 pencereye sığdır, Ctrl+R alanı sıfırla.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Otomatik algılama başarısız oldu; bu elle ayarlanan bir referans çerçevesidir. Kâğıdın gerçek kenarlarına hizalayın.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Sayfanın bir kısmı fotoğrafın dışında; yalnızca görünen alan onaylanabilir.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Sayfa kenarları</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Görsel alanları</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Seçili görsel alanını sil</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Otomatik tanımayı geri yükle</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Kenarları ayarlamak için kare noktaları sürükleyin; çift tıklama kenarı düzleştirir</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Görsel alanları: boş bir yerde sürükleyerek çerçeve ekleyin, çerçevenin içinde sürükleyerek taşıyın, köşelerden boyutlandırın, Delete siler; Ctrl+Z geri al, Ctrl+Y yinele.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>İptal et, orijinali koru</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Bu kenarları kullan</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Geçerli sayfa kenarlarını onayla ve işle</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Kitap</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Sayfa modlarıyla kitap tarama</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Metin satırları iyileştiriliyor, lütfen bekleyin…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Sırt ve sayfa kenarları düzeltiliyor…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Düzleştirilmiş görüntü oluşturuluyor…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Siyah beyaz görüntü oluşturuluyor…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Sayfa yüzeyi düzleştiriliyor…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Metin satırları düzeltiliyor…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Sayfadaki parmaklar aranıyor ve kaldırılıyor…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Sayfa alanı inceleniyor…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometri düzeltildi ancak düzleştirme tamamlanmadı; lütfen sonucu denetleyin.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Görünen sayfalar düzleştirildi. Kâğıdın bir kısmı görüntünün dışında; kenarların ve içeriğin eksiksiz olduğunu denetleyin.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Düzleştirme tamamlandı; sayfa kenarlarına ve sırta yakın içeriği denetleyin.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Sayfa düzleştirme tamamlandı</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Sayfa işleme iptal edildi; orijinal korundu.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Sayfa işleme çok uzun sürdü ve durduruldu; orijinal korundu. Sayfa alanını ayarlayıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Geçerli sayfa kenarları metni kesebilir; orijinal korundu. Kenarları dışarı doğru taşıyıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Sayfa fotoğrafın kenarına yakın, kesik metin olasılığı dışlanamıyor; orijinal korundu. Kitabın tamamını görüntüye alın veya sayfa alanını ayarlayıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Sayfa işleme tamamlanmadı; orijinal korundu. Alanı denetleyip elle ayarlayın ve yeniden deneyin.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Görselli sayfalar için çift sayfa alanını ayarlayın; orijinal korundu.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Görüntü boş</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Kitap tarama modelleri kullanılamıyor; orijinal korundu.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Sayfa görüntüsü okunamıyor; orijinal korundu.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Sayfa işleme denetimi geçemedi; orijinal korundu. Sayfa alanını veya düzeni denetleyin.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Sayfalar algılanıyor ve düzleştiriliyor…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Sayfa işleme zaman aşımına uğradı; orijinal korundu.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Sayfa düzleştirme tamamlandı; görsel alanlarını ve çevresindeki metni denetleyin.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Sayfa işleme başarısız oldu; orijinal korundu.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Tek sayfa yalnızca seçilen tarafı kaydeder; çift sayfa soldan sağa önce sol, sonra sağ sayfayı kaydeder; sağdan sola önce sağ, sonra sol sayfayı; birleştirilmiş çift sayfa tek bir yatay görüntü kaydeder.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Otomatik, görüntünün çoğunu kaplayan eksiksiz sayfayı alır; ikisi benzerse önce sol sayfayı alır ve taramadan sonra seçilen tarafı korur. Yeniden karar vermek için Otomatik'i tekrar seçin.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Metin ve arka plan siyah beyaz olur; algılanan kırmızı ve mavi mühürler rengini korur.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Daha ince çizgi kenarlarını korur; dosyalar daha büyüktür.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Daha küçük dosyalar; görüntülemesi ve paylaşması kolay.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>İşaretliyse metin siyah beyaz olur, fotoğraflar ve çizimler tonlarını korur. İşaretli değilse fotoğraflar ve çizimler de saf siyah beyaz olur.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Yalnızca boş kenar boşluklarındaki parmakları kaldırır; metni, görselleri veya mühürleri örten parmaklar olduğu gibi bırakılır.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Sol/sağ sayfayı değiştir</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Çizimlerde tonları koru</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Parmakları kaldır</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>İnce siyah beyaz metin için kayıpsız kaydeden PNG veya PDF'yi seçin. JPG metin kenarlarını sıkıştırır.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Geçerli sayfa alanını ayarla</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Geçerli görüntüyü alır; sayfa kenarlarını ve sırtı sürükleyip ardından işleyin</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Dışa aktar</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Başlat</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Durdur</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>İşleniyor…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Geçerli sayfa: seçilen sayfa bulunamadı</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Sağ sayfa</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Sol sayfa</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (elle)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (korundu)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (otomatik)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Geçerli sayfa: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Geçerli sayfa: tek sayfa</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera başlatılmadı</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Görüntü alınamıyor</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Sayfa işleme durduruldu: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Sayfa işleme iptal edildi; orijinal korundu.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Görüntü işlenirken veya kaydedilirken bir hata oluştu.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Orijinal kaydedilemiyor; kayıt klasörünü veya boş disk alanını denetleyin.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Sayfa işleme başarısız oldu; tarama oluşturulmadı. %1
Orijinalin konumu: %2; elle işlemek için "Geçerli sayfa alanını ayarla"ya tıklayın.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Boş sayfa algılandı ve atlandı</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Sayfa işleme tamamlanmadı: %1
Orijinal: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Seçilen sayfa bulunamadı; orijinal korundu. O sayfayı görüntüye alın veya Otomatik'i yeniden seçin.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Çift sayfayı birleştirmek için bellek yetersiz; orijinal korundu. Diğer programları kapatıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Sayfa alanı düzeltme bu sürümde kullanılamıyor</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Sayfa alanı tanınıyor…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Kaydetme başarısız: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Seçilen sayfa bulunamadı; konumu ayarlayın veya Otomatik'i yeniden seçin.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Kitap fotoğrafı açılamıyor: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Kaydedilen sayfa kenarları ve ayarlar yüklendi; ayarlayıp yeniden işleyin.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>İptal edildi; orijinal değiştirilmedi</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Sayfa kenarlarını ve sırta yakın içeriği denetleyin.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Bu sayfanın denetlenmesi gerekiyor: %1
Özgün görüntü şuraya kaydedildi: %2; elle düzeltmek için “Geçerli sayfa aralığını ayarla”ya tıklayın.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Sola döndür</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Sağa döndür</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Yukarı taşı</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Aşağı taşı</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Sil</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Sil</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Bu önbellek görüntüsü silinsin mi?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Parlaklık</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Doygunluk</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Keskinlik</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Kazanç</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gama</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Renk tonu</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Beyaz dengesi modu</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Otomatik beyaz dengesi</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Manuel beyaz dengesi</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Renk sıcaklığı</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>LED parlaklığı</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Pozlama modu</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Otomatik</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Pozlama süresi</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Odak modu</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Otomatik odak (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Manuel odak (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Odak mesafesi</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Arka ışık telafisi</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Şebeke frekansı</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Kapalı</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Yakınlaştırma</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Diyafram</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Yatay çevirme</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Eğme</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Yuvarlanma</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Renk</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Gelişmiş</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Aygıt</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Özellikler</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Kamera özellikleri</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Aygıtın bağlantısı kesildi; özellikleri artık ayarlanamaz</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Bu aygıt odak mesafesi ayarını desteklemiyor</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Varsayılanları geri yükle</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Tamam</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Kapalı</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Açık</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Pil</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Anladım</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Varsayılanlar geri yüklenemedi, lütfen yeniden deneyin</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Bazı aygıt özellikleri okunamadı</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Aygıt özellikleri okunamıyor</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Kamera erişimine izin verilmiyor. Ayarlardaki "Sistem izinleri" bölümünden izin verin</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Giriş görüntüsü boş</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>İşleme başlatılıyor...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Kırpılıyor...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Kırpma kenarları güvenli biçimde düzeltilemiyor. Kırpma alanını ayarlayıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Efekt uygulanıyor...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Görüntü efekti başarısız oldu. Model dosyalarını denetleyip yeniden deneyin.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Tamamlandı</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Yazı siyah beyaz için çok soluk; bu sayfa gri tonlamalı bırakıldı.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Sayfa kenarı bulunamadı; görüntünün tamamı kaydedildi.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Bulunan kontur bir sayfaya benzemiyor; görüntünün tamamı kaydedildi.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Ara...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Dil seçin</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 dil seçildi</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Giriş izleme</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>İzin isteniyor…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>İzin verildi</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Henüz istenmedi</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>İzin verilmedi</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Sistem veya kuruluş tarafından kısıtlandı</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Sistem tarafından yönetiliyor</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Belirlenemedi</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Destekleniyor</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Algılandı, VID/PID okunamıyor</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Diğer video aygıtı</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (doğrulandı)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Diğer</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Bilinmiyor</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Uygulama: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>İşletim sistemi: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Çekirdek: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Mimari: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>%1 izni: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Bağlı aygıt algılanmadı</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>%2 öğeden %1 tanesi gösteriliyor</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>Toplam %1</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Aygıt listeleme henüz bitmedi</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Tanılama arayüzü kullanılamıyor</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Aygıt tanılama kullanılamıyor, hata kodu: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Adsız aygıt</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Kullanılamıyor</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Aygıt kimliği kısaltıldı</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>SDK tarafından destekleniyor (açılması garanti değil)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Aygıt tanılama</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Sistem ortamını ve bağlı video aygıtlarını denetler. Aygıt takıldığında veya çıkarıldığında kendiliğinden güncellenir.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Sistem özeti</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Bu bilgisayara bağlı aygıtlar</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Aygıt</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Sonuç</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Bağlantı</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Aygıt bilgilerini kopyala</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Tanılama paketini dışa aktar</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Aygıt bilgileri kopyalandı</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>ZIP dosyaları (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Tanılama paketi dışa aktarılıyor…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Dışa aktarıldığı yer:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Geçici tanılama klasörü oluşturulamıyor</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Tanılama özeti yazılamıyor</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Tanılama günlükleri kopyalanamıyor</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Çökme dosyaları kopyalanamıyor</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Tanılama arşivi oluşturulamıyor</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Hedef dosya yazılamıyor</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Tanılama arşivi kaydedilemiyor</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Belge</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Belge tarama: otomatik kırpma, çok sayfalı tarama ve kimlik kartı tarama</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Dışa aktar</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Ön ek girin</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Tara</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Otomatik odak</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Manuel odak</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Yakın</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Uzak</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Sonraki</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Atla</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Görüntü döndürülüyor...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Görüntü dönüştürme başarısız oldu</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Döndürme tamamlandı</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Görüntü ölçekleniyor...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Ölçekleme tamamlandı</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Algılama tamamlandı</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Belge kenarları algılanıyor...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Birden çok bölge algılanıyor...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Görüntü kırpılıyor...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Kırpma kenarları güvenli biçimde düzeltilemiyor. Kırpma alanını ayarlayıp yeniden deneyin.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Kırpma tamamlandı</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Gri tonlamaya dönüştürülüyor...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Gri tonlamaya dönüştürme tamamlandı</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Görüntü efekti başarısız oldu. Model dosyalarını denetleyip yeniden deneyin.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Filigran ekleniyor...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Filigran eklendi</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Giriş görüntüsü boş</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Döndürülüyor...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Kırpılıyor...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Otomatik kırpılıyor...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Efekt uygulanıyor...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Tamamlandı</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Geçersiz görüntü veya yol</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Görüntü kaydediliyor...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Kaydetme başarısız, hata kodu: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Kaydedildi</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Kayıt klasörünü seç</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Klasör oluşturulamıyor: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Bu dosyayı açabilecek bir program yok: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Klasörü açabilecek bir program yok: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Bir dışa aktarma sürüyor: bitmesi beklensin mi, yoksa iptal edilip çıkılsın mı?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Bekle</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>İptal et ve çık</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Yardım</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Dil</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Ayarlar</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Güncellemeleri denetle</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Tercihler</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Açık</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Koyu</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Dışa aktar</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Günlükler ve tanılama</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Çevrimiçi yardım</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotoğraf</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Belge</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Barkod</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Beyaz tahta</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Kitap</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Aygıt seçimi</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Wi-Fi aygıtları</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Çözünürlük</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Seç</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Gözat</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Kitap tarama</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Bilinmiyor</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>%1 modülü ayarları
(geliştiriliyor...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Seçileni sil</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Tümünü seç</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Sil</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Seçili önbellek görüntüleri silinsin mi?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Seçimi kaldır</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Tam ekrandan çık</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Tam ekran</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Filigran</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Odak</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Sola döndür</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Sağa döndür</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Uzaklaştır</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Yakınlaştır</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Gerçek boyut</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Dondur</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Fırça boyutu</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Renk seçimi</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Renk seç</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Taşı</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Dikdörtgen</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Çizgi</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Kalem</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Metin</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Silgi</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Temizle</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Aygıtlar algılanıyor...
Uzun süre yanıt gelmezse başka bir USB bağlantı noktası deneyin veya aygıtı yeniden başlatın</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Aygıt algılanmadı
Bir belge kamerası bağlayın veya USB bağlantısını denetleyin</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Aygıtın bağlantısı kesildi
Lütfen aygıtı yeniden bağlayın</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Wi-Fi aygıtı bağlandı: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Aygıt bağlandı: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Wi-Fi aygıtının bağlantısı kesildi: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Aygıtın bağlantısı kesildi: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Başlangıç rehberi</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Fotoğraf çekip JPG, PNG veya BMP görüntüsü olarak kaydedin</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Belgeleri tarayıp görüntü veya PDF belgesi olarak kaydedin</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Barkodları tanıyın; ayarlara göre görüntü kaydedin veya barkod içeriğini dışa aktarın</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Canlı görüntüyü izleyin, beyaz tahtadaki gibi üzerine not çizin ve notlu görüntüyü kaydedin</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Kitapları tarayıp ayarlara göre görüntü veya belge olarak kaydedin</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Başlangıç rehberi: pencerenin bu tanıtımını göster</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Uygulamanın dilini değiştirin</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Uygulamayı yapılandırın, ayarlarını ve günlüklerini dışa aktarın</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Ana aygıtı, çözünürlüğünü ve görüntü ayarlarını seçin</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Önizlemeyi döndürme, yakınlaştırma, uzaklaştırma ve diğer araçlar</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Çekim modu, kırpma modu, çıktı biçimi ve diğer seçenekler</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Güncelleme başarısız: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Güncelleme hazırlanıyor...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>En son sürümü kullanıyorsunuz</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Kamera izni</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>İzin işlemi gerçekleştirilemedi. Lütfen daha sonra yeniden deneyin</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Kamera izni bekleniyor…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera, sistem veya kuruluşunuz tarafından kısıtlanmış</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Önizleme ve çekim için kamera izni gerekiyor</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Kamera erişimine izin ver</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Sistem ayarlarını aç</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Ekrana sığdır</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Seçileni sil</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Aç</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Kopyala</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Yeniden adlandır</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Bilgi</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Görüntü verisi geçersiz</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Hata</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Geçici dosya oluşturulamıyor</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Dosya yok, yeniden adlandırılamıyor</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Yeniden adlandırma başarısız oldu</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Bu adda bir dosya zaten var</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Silmeyi onayla</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Bu görüntü silinsin mi?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Seçili görüntü silinsin mi?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Seçili %1 görüntü silinsin mi?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Hiçbir tarayıcı açılamadı. Lütfen yardım sayfasını kendiniz ziyaret edin: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Yeniden adlandırma başarısız oldu: ad dosya sistemi için çok uzun; kısaltıp yeniden deneyin</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Bu klasör kayıt için kullanılamaz: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Tek kod</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Çoklu kod</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Web adresini aç</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (görüntü)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Metin</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Metin+JPG</translation>
    </message>
    <message>
        <source>Excel</source>
        <translation>Excel</translation>
    </message>
    <message>
        <source>Excel+JPG</source>
        <translation>Excel+JPG</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Sıra numarası</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Tarih ve saat</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Son ek yok</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Barkod içeriği</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Çekim modu</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Çekim aralığı</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Okuma modu</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Kırpma</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Çıktı efekti</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Çıktı biçimi</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Adlandırma</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Ad ön eki</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Tek sayfa</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Çok sayfa</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Kimlik kartı</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Ön ve arka yüz (yan yana)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Ön ve arka yüz (alt alta)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Metin (OCR)</translation>
    </message>
    <message>
        <source>Excel(OCR)</source>
        <translation>Excel (OCR)</translation>
    </message>
    <message>
        <source>Word(OCR)</source>
        <translation>Word (OCR)</translation>
    </message>
    <message>
        <source>扫描模式</source>
        <translation>Tarama modu</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Tanıma dilleri</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Otomatik</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Zamanlı</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Kırpma yok</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Otomatik kırpma</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Otomatik kırpma (çoklu)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Özel</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Özel (dikdörtgen)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Orijinal</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Gri tonlama</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Siyah beyaz</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Siyah beyaz (mühürleri koru)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Ön ek girin</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Başlat</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Durdur</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotoğraf</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Tek sayfa</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Çift sayfa, soldan sağa</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Çift sayfa, sağdan sola</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Birleştirilmiş çift sayfa</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Otomatik</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Sol sayfa</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Sağ sayfa</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>İnce</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standart</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Sayfa modu</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Alınacak sayfa</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Siyah beyaz kalitesi</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Kaydı durdur</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Kaydı başlat</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera başlatılmadı</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Ad öneki çok uzun: dosya adları dosya sisteminin izin verdiği uzunluğu aşar</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>İngilizce</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Basitleştirilmiş Çince</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Geleneksel Çince</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japonca</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Korece</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Almanca</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Fransızca</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>İspanyolca</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>İtalyanca</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portekizce</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Felemenkçe</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Lehçe</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>İsveççe</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Çekçe</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumence</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Türkçe</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Rusça</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Kapalı</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Metin tanıma iptal ediliyor…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Metin tanınıyor: sayfa %1 / %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Sayfa kaybolmadı: %1 klasöründe saklandı</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Klasör oluşturulamıyor: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Görüntü boş ve kaydedilemiyor</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Kayıt klasörü boş</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Kaydetme başarısız: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Kaydedilecek görüntü yok</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Dışa aktarılacak görüntü yok</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>PDF oluşturulamıyor: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Excel'e aktarma başarısız: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Önce bir OCR dili seçin</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Metin tanınmadı</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Çıktı dosyası boş</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Tanınan metin seçilen OCR diliyle uyuşmuyor</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Yazılan Word/Excel dosyası geçersiz</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Çıktı dosyası okunamıyor</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Dışa aktarılan sonuç denetimi geçemedi</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>OCR dışa aktarımı başarısız oldu. Kayıt klasörünün izinlerini, boş disk alanını ve OCR'nin kullanılabilir olup olmadığını denetleyin</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR başarısız: %1; dosya kaydedilmedi</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR Word başarısız: %1; dosya kaydedilmedi</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Metin tanıma iptal edildi; dosya kaydedilmedi</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>OCR dışa aktarma başarısız: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Fotoğraf</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Geri sayım ve seri çekimle hızlı fotoğraf</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Ön ek girin</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Kayıt klasörünü seç</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera başlatılmadı</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Görüntü alınamıyor</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Görüntü kaydedilemedi</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Geçerli bir görüntü üretilmedi</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Görsel alanları fotoğrafın içinde olmalı, köşeleri kesişemez ve en fazla 64 alan olabilir.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Zaten kayıt yapılıyor</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Geçersiz video çözünürlüğü: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Kaydedici oluşturulamadı</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Kayıt başlatılamadı</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Kaydetme başarısız, lütfen yeniden deneyin.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Yalnızca bir tuşa basın; aynı anda başka tuşlara basmayın.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Ayarlar → Sistem izinleri'ne gidin, ayak pedalı için giriş izlemeye izin verin ve yeniden deneyin.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Bas</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Bırak</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Onayla</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Ayak pedalı</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Bir aygıt eşlendikten sonra pedala basmak tarama yapar.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Aygıt eşleme</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Ayak pedalını etkinleştir</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Öğrendikten sonra bir basış geçerli modülde tarama yapar. Yalnızca ana pencere öndeyken ve görüntü işlenmiyorken.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Giriş aygıtlarını okumak için kullanıcının input grubunda olması gerekir (eklendikten sonra yeniden oturum açın). Dinleme normal kullanıcı haklarıyla yapılır ve aygıtı tek başına sahiplenmez. Yalnızca özel, klavye türünde bir HID ayak pedalı eşleyin: program öndeyken pedal tanınır ve tuşu süzülür; arka plandayken dinleme bırakılır ve pedal bir klavye gibi tuş girebilir. Sıradan bir klavyeyi ayak pedalı olarak eşlemeyin.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Sistem izinlerini aç</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Eşlenen aygıt</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Tetik tuşu</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Durum</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Ayak pedalı eşleme bu platformda desteklenmiyor</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Giriş dinleme kullanılamıyor; programı yeniden başlatıp tekrar deneyin</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Eşlenmedi</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Bağlı değil: aygıtı takın; bağlantı noktası değişince yeniden öğrenme gerekebilir</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Aygıt kimliği benzersiz değil; lütfen yeniden öğretin</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Bağlı</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Devre dışı</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Giriş izlemeye izin verin, ardından yeniden deneyin</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Önce pedalı bırakın, ardından taramak için basın</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Yeniden öğret</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Öğrenmeyi başlat</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Eşlemeyi kaldır</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Ayak pedalını öğret</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Ayak pedalına bir kez basıp bırakın. Öğrenme sırasında tarama yapılmaz.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Bas, bırak, onayla</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Basış bekleniyor</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Bu eşlemeyi kullan</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Tanındı</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Aygıt: %1
Tuş: %2
Lütfen bunun ayak pedalınız olduğunu onaylayın.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Aygıtın bağlantısı kesildi; yeniden basın.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Öğrenme zaman aşımına uğradı; eşleme değişmedi. Lütfen yeniden deneyin.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Standart sıkıştırma</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Düşük sıkıştırma</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Yüksek sıkıştırma</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Kırpılmamış, düzleştirilmemiş orijinal çekimleri yeniden ayarlanabilmeleri için saklar; ek disk alanı kullanır. Sonraki taramalarda geçerlidir. Kapalıyken başarıyla kaydedilen sonuçların orijinalleri bir sonraki taramada veya çıkışta temizlenir; başarısız, iptal edilen ya da tam dışa aktarılmamış olanlar saklanır. Temizlenen orijinaller yeniden ayarlanamaz.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Ayarlar</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Görüntü</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Ayak pedalı</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Sistem izinleri</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Aygıt tanılama</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Hakkında</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Görüntü sıkıştırma seçenekleri</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Kitap tarama</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (görüntü)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (görüntü)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Kitap tarama orijinallerini sakla</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Orijinal çekimleri yeniden işlemek için sakla; ek disk alanı kullanır.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Varsayılanları geri yükle</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>İzin bekleyen aygıtın bağlantısı kesildi</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera, sistem veya kuruluşunuz tarafından kısıtlanmış</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Kamera erişimine izin verilmiyor. Ayarlardaki "Sistem izinleri" bölümünden izin verin</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Kamera görüntü göstermiyor; hiçbir şey kaydedilmedi. Kameranın bağlantısını denetleyin ya da çıkarıp yeniden takın.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>İşleniyor...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Canlı önizleme, fotoğraf ve kayıt için</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Yalnızca ses kaydı sırasında kullanılır</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Giriş izleme (ayak pedalı)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Ayak pedalını öğretmek ve pedalla taramak için. Giriş aygıtlarını okumak için geçerli kullanıcının input grubunda olması gerekir; eklendikten sonra yeniden oturum açın.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>İzin isteniyor…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>İzin verildi</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Henüz istenmedi</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>İzin verilmedi</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Sistem veya kuruluş tarafından kısıtlandı</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Sistem tarafından yönetiliyor</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Belirlenemedi</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Erişim iste</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Sistem ayarlarını aç</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>İzin işlemi gerçekleştirilemedi. Lütfen daha sonra yeniden deneyin</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Yazılım güncellemesi</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Güncellemeler denetleniyor...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Daha sonra</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Şimdi güncelle</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Geçerli sürüm: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Güncellemeyi iptal et</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Yeni sürüm bulundu: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Yeni bir sürüm var</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>İndiriliyor...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>İndiriliyor... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>İndiriliyor... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Güncelleme hazır; lütfen uygulamayı yeniden başlatın</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Güncelleme iptal edildi</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Güncelleniyor...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Güncelleme uygulanıyor...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Güncelleme hazırlanıyor...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Güncelleme hazırlanamadı</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Güncelleme yardımcısı yönetici haklarıyla başlatılamadı</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>İçerik</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Yazı tipi</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Boyut</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Renk</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Saydamlık</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Konum</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opak</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Yarı saydam</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Yatay</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Dikey</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Çapraz</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>İçerik tüm sayfayı doldurur</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Sol üst</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Üst orta</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Sağ üst</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Sol orta</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Orta</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Sağ orta</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Sol alt</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Alt orta</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Sağ alt</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Görüntü</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Filigran görüntüsü seç</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Filigran yok</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Filigran ekle</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Görüntü dosyaları (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Beyaz tahta</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Not alma ve kayıt destekli canlı görüntü</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera başlatılmadı</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Görünüm başlatılmadı</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Geçerli kare alınamıyor</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Ekran görüntüsü birleştirilemedi</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Görüntü kaydedilemedi</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Wi-Fi aygıtları</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Aygıt ara (yönlendirici modu)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Ara</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Seçileni ekle</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Elle ekle</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Ekle</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Son kullanılanlar (doldurmak için tıklayın, silmek için sağ tıklayın)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>STA ayarları</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Parolayı göster</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>İsteğe bağlı; otomatik için boş bırakın</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Parola:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Statik IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>STA'yı etkinleştir</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Aygıtı yukarıdaki yönlendiricinin Wi-Fi ağına bağla (STA modu)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>AP modunu geri yükle</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Aygıtın STA ayarlarını temizle ve erişim noktası (AP) modunu geri yükle</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Önceki ayarlar (doldurmak için tıklayın, kaydı kaldırmak için sağ tıklayın)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Parolayı gizle</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Statik IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Sil</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Kaydı kaldır</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Yerel ağda aygıt aranıyor</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Aygıt bulunamadı. Wi-Fi aygıtının açık olduğundan veya yönlendiriciye bağlı olduğundan emin olup yeniden deneyin</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Tanınacak görüntü yok</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Metin tanıma kullanılamıyor</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Seçilen tanıma dili yüklü değil</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Metin tanıma başarısız oldu</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Görüntü çok küçük; metin tanınmadı</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Metin tanınmadı</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Tanınan metin yazılamadı; kayıt klasörünün izinlerini ve boş alanı kontrol edin</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Kayıt klasörüne yazılamıyor</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Dosya adı çok uzun</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Disk dolu</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Kayıt klasörü yok</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Hedef normal bir dosya değil</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
