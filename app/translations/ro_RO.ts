<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>摄像头权限</source>
        <translation>Permisiune cameră</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Accesul la cameră nu este permis. Deschideți setările sistemului?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Camera este restricționată de sistem sau de organizația dvs.</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operația privind permisiunile nu a putut fi efectuată. Încercați din nou mai târziu</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Cod de bare</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Scanare coduri de bare: unul sau mai multe coduri, diverse formate de ieșire</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Introduceți un prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scanare</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Recunoașterea codurilor de bare nu este disponibilă</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Nu se poate obține imaginea camerei</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Nu a fost recunoscut niciun cod de bare</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvarea a eșuat: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Nu a fost recunoscut niciun cod de bare sau adresă web</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Citit: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Marginile au fost confirmate de dvs.; verificați dacă marginile paginii și textul sunt complete.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Cotorul trebuie să se întindă neîntrerupt între pagina stângă și cea dreaptă, fără să se întoarcă sau să se încrucișeze.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Plasați punctele de control ale cotorului în interiorul fotografiei.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>O curbă iese din fotografie sau încrucișează alta; ajustați curbele marginilor și cotorul.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Cele patru colțuri trebuie să fie în interiorul fotografiei și nu se pot încrucișa sau suprapune.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Marginile paginii sunt nevalide sau întrerupte; ajustați colțurile, curbele și cotorul.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Ajustare zonă pagină</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Trageți punctele rotunde pentru a ajusta colțurile și cotorul și punctele pătrate pentru a ajusta marginile; dublu clic pe un punct pătrat îi îndreaptă marginea. Rotița mărește, butonul din mijloc sau Spațiu plus tragere deplasează; Ctrl+Z anulare, Ctrl+Y refacere, Ctrl+0 potrivire la fereastră, Ctrl+R resetare zonă.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Detectarea automată a eșuat; acesta este un cadru de referință manual. Aliniați-l cu marginile reale ale hârtiei.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>O parte a paginii este în afara fotografiei; se poate confirma doar zona vizibilă.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Marginile paginii</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Zone de imagine</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Ștergere zonă de imagine selectată</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Restabilire recunoaștere automată</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Trageți punctele pătrate pentru a ajusta marginile; dublu clic îndreaptă marginea</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Zone de imagine: trageți pe un loc liber pentru a adăuga un cadru, trageți în interior pentru a-l muta, de colțuri pentru a-l redimensiona, Delete îl șterge; Ctrl+Z anulare, Ctrl+Y refacere.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Anulare, păstrare original</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Folosește aceste margini</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Confirmare margini curente și procesare</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Scanare cărți cu moduri de pagină</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Se rafinează rândurile de text, așteptați…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Se corectează cotorul și marginile paginii…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Se creează imaginea aplatizată…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Se creează imaginea alb-negru…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Se aplatizează suprafața paginii…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Se îndreaptă rândurile de text…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Se caută și se elimină degetele de pe pagină…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Se analizează zona paginii…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometria a fost corectată, dar aplatizarea nu s-a încheiat; verificați rezultatul.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Paginile vizibile au fost aplatizate. O parte a hârtiei este în afara imaginii; verificați dacă marginile și conținutul sunt complete.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Aplatizare încheiată; verificați conținutul de lângă marginile paginii și cotor.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Aplatizarea paginii s-a încheiat</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Procesarea paginii a fost anulată; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Procesarea paginii a durat prea mult și a fost oprită; originalul a fost păstrat. Ajustați zona paginii și încercați din nou.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Marginile curente ar putea tăia text; originalul a fost păstrat. Mutați marginile spre exterior și încercați din nou.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Pagina este aproape de marginea fotografiei și nu se poate exclude text tăiat; originalul a fost păstrat. Aduceți toată cartea în imagine sau ajustați zona paginii și încercați din nou.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Procesarea paginii nu s-a încheiat; originalul a fost păstrat. Verificați zona, ajustați-o manual și încercați din nou.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Pentru paginile cu imagini ajustați zona paginii duble; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Imaginea este goală</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Modelele de scanare a cărților nu sunt disponibile; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Imaginea paginii nu poate fi citită; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Procesarea paginii nu a trecut verificarea; originalul a fost păstrat. Verificați zona paginii sau aranjarea.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Se detectează și se aplatizează paginile…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Timpul de procesare a paginii a expirat; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Aplatizarea paginii s-a încheiat; verificați zonele de imagine și textul din jur.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Procesarea paginii a eșuat; originalul a fost păstrat.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>O singură pagină salvează doar partea aleasă; pagină dublă de la stânga la dreapta salvează întâi stânga, apoi dreapta; de la dreapta la stânga întâi dreapta, apoi stânga; pagină dublă unită salvează o singură imagine orizontală.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automat alege pagina completă care ocupă cea mai mare parte a imaginii; dacă sunt asemănătoare, întâi pe cea stângă, iar după scanare păstrează partea aleasă. Alegeți din nou Automat pentru a decide din nou.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Textul și fundalul devin alb-negru; ștampilele roșii și albastre detectate își păstrează culoarea.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Păstrează margini mai fine ale trăsăturilor; fișiere mai mari.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Fișiere mai mici, ușor de vizualizat și distribuit.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Bifat: textul este alb-negru, iar fotografiile și ilustrațiile își păstrează nuanțele. Debifat: și fotografiile și ilustrațiile devin alb-negru pur.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Elimină doar degetele de pe marginile goale; degetele care acoperă text, imagini sau ștampile rămân cum sunt.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Comutare pagină stânga/dreapta</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Păstrare nuanțe în ilustrații</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Eliminare degete</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Pentru text fin alb-negru alegeți PNG sau PDF, care salvează fără pierderi. JPG comprimă marginile textului.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Ajustare zonă pagină curentă</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Preia imaginea curentă; trageți marginile paginii și cotorul, apoi procesați</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportare</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Pornire</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Oprire</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scanare</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Se procesează…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Pagina curentă: pagina aleasă nu a fost găsită</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pagina dreaptă</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Pagina stângă</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manual)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (păstrată)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automat)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Pagina curentă: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Pagina curentă: singura pagină</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Camera nu este inițializată</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nu se poate obține o imagine</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Procesarea paginii s-a oprit: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Procesarea paginii a fost anulată; originalul a fost păstrat.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>A apărut o eroare la procesarea sau salvarea imaginii.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Originalul nu poate fi salvat; verificați folderul de salvare sau spațiul liber pe disc.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Procesarea paginii a eșuat; nu s-a produs nicio scanare. %1
Originalul este salvat în: %2; faceți clic pe „Ajustare zonă pagină curentă” pentru a-l procesa manual.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Pagină goală detectată și omisă</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Procesarea paginii nu s-a încheiat: %1
Original: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Pagina aleasă nu a fost găsită; originalul a fost păstrat. Aduceți acea pagină în imagine sau alegeți din nou Automat.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Memorie insuficientă pentru unirea paginii duble; originalul a fost păstrat. Închideți alte programe și încercați din nou.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Corectarea zonei paginii nu este disponibilă în această versiune</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Se recunoaște zona paginii…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvarea a eșuat: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Pagina aleasă nu a fost găsită; ajustați poziția sau alegeți din nou Automat.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Fotografia cărții nu poate fi deschisă: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Marginile și setările salvate au fost încărcate; ajustați-le și procesați din nou.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Anulat; originalul nu a fost modificat</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Verificați marginile paginii și conținutul de lângă cotor.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Această pagină trebuie verificată: %1
Originalul este salvat în: %2; apăsați „Ajustați zona paginii curente” pentru a o corecta manual.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Rotire la stânga</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rotire la dreapta</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Mutare în sus</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Mutare în jos</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ștergere</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Ștergere</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Ștergeți această imagine din cache?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Luminozitate</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturație</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Claritate</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Amplificare</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Nuanță</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Mod balans de alb</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Balans de alb automat</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Balans de alb manual</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Temperatură de culoare</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Luminozitate LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Mod de expunere</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automat</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Timp de expunere</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Mod de focalizare</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Focalizare automată (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Focalizare manuală (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Distanță de focalizare</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Compensare contralumină</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Frecvența rețelei</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Dezactivat</translation>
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
        <translation>Zoom</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Diafragmă</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Panoramare</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Înclinare</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rotire</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Culoare</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Avansat</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispozitiv</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Proprietăți</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Proprietățile camerei</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Dispozitivul a fost deconectat; proprietățile sale nu mai pot fi reglate</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Acest dispozitiv nu permite reglarea distanței de focalizare</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restabilire valori implicite</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Oprit</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Pornit</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Baterie</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Am înțeles</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Restabilirea valorilor implicite a eșuat, încercați din nou</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Unele proprietăți ale dispozitivului nu au putut fi citite</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Nu se pot citi proprietățile dispozitivului</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Accesul la cameră nu este permis. Permiteți-l în setări, la „Permisiuni de sistem”</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Imaginea de intrare este goală</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Se începe procesarea...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Decupare...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Marginile decupajului nu pot fi corectate în siguranță. Ajustați zona de decupare și încercați din nou.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Se aplică efectul...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Efectul de imagine a eșuat. Verificați fișierele de model și încercați din nou.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Gata</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Textul este prea slab pentru alb-negru; această pagină a fost păstrată în tonuri de gri.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Nu a fost găsită marginea paginii; s-a salvat întreaga imagine.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Conturul găsit nu arată ca o pagină; s-a salvat întreaga imagine.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Căutare...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Selectați limbile</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 limbi selectate</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Cameră</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Monitorizare intrare</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Se solicită permisiunea…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Permis</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Nesolicitat încă</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nepermis</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restricționat de sistem sau de organizație</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gestionat de sistem</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nedeterminat</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Acceptat</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Detectat, VID/PID ilizibil</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Alt dispozitiv video</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (confirmat)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Altele</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Necunoscut</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Aplicație: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Sistem de operare: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Nucleu: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Arhitectură: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Permisiune %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Nu a fost detectat niciun dispozitiv conectat</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Se afișează %1 din %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 în total</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Enumerarea dispozitivelor nu s-a încheiat</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Interfața de diagnosticare nu este disponibilă</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnosticarea dispozitivelor nu este disponibilă, cod de eroare: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Dispozitiv fără nume</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Indisponibil</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>ID-ul dispozitivului a fost trunchiat</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Acceptat de SDK (deschiderea nu este garantată)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnosticare dispozitive</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Verifică mediul sistemului și dispozitivele video conectate. Se actualizează când se conectează sau se scot dispozitive.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Rezumatul sistemului</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Dispozitive conectate la acest computer</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispozitiv</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Rezultat</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Conexiune</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Copiere informații dispozitiv</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Exportare pachet de diagnosticare</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Informațiile dispozitivului au fost copiate</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Fișiere ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Se exportă pachetul de diagnosticare…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exportat în:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Nu se poate crea folderul temporar de diagnosticare</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Nu se poate scrie rezumatul de diagnosticare</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Nu se pot copia jurnalele de diagnosticare</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Nu se pot copia fișierele de blocare</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Nu se poate crea arhiva de diagnosticare</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Nu se poate scrie fișierul țintă</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Nu se poate salva arhiva de diagnosticare</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Scanare documente: decupare automată, mai multe pagini și acte de identitate</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exportare</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Introduceți un prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scanare</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Focalizare automată</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Focalizare manuală</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Aproape</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Departe</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Următorul</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Omitere</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Se rotește imaginea...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Conversia imaginii a eșuat</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotire finalizată</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Se scalează imaginea...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Scalare finalizată</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Detectare finalizată</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Se detectează marginile documentului...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Se detectează mai multe zone...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Se decupează imaginea...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Marginile decupajului nu pot fi corectate în siguranță. Ajustați zona de decupare și încercați din nou.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Decupare finalizată</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Se convertește în tonuri de gri...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Conversie în tonuri de gri finalizată</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Efectul de imagine a eșuat. Verificați fișierele de model și încercați din nou.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Se adaugă filigranul...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Filigran adăugat</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Imaginea de intrare este goală</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Se rotește...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Se decupează...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Decupare automată...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Se aplică efectul...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Gata</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Imagine sau cale nevalidă</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Se salvează imaginea...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Salvarea a eșuat, cod de eroare: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Salvat</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Alegeți folderul de salvare</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nu se poate crea folderul: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Niciun program nu poate deschide acest fișier: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Niciun program nu poate deschide dosarul: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Un export este în curs: așteptați să se termine sau îl anulați și ieșiți?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Așteaptă</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Anulează și ieși</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Ajutor</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Limbă</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setări</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Verificare actualizări</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferințe</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Temă</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Luminoasă</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Întunecată</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportare</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Jurnale și diagnosticare</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Ajutor online</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Cod de bare</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Tablă albă</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Dispozitiv</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Dispozitive Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Rezoluție</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Alegere</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Răsfoire</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Scanare cărți</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Necunoscut</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Setările modulului %1
(în dezvoltare...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Ștergere selecție</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Selectare totală</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ștergere</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Ștergeți imaginile selectate din cache?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Deselectare totală</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Ieșire din ecran complet</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Ecran complet</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Filigran</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Focalizare</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Rotire la stânga</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rotire la dreapta</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Micșorare</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Mărire</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Dimensiune reală</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Înghețare</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Dimensiune pensulă</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Culoare</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Alegeți culoarea</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Mutare</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Dreptunghi</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Săgeată</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Creion</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Radieră</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Golire</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Se detectează dispozitivele...
Dacă nu se întâmplă nimic mult timp, încercați alt port USB sau reporniți dispozitivul</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Nu a fost detectat niciun dispozitiv
Conectați o cameră de documente sau verificați conexiunea USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Dispozitivul a fost deconectat
Reconectați-l</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Dispozitiv Wi-Fi conectat: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Dispozitiv conectat: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Dispozitiv Wi-Fi deconectat: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Dispozitiv deconectat: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Ghid de pornire</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Faceți fotografii și salvați-le ca imagini JPG, PNG sau BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Scanați documente și salvați-le ca imagini sau documente PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Recunoașteți coduri de bare; salvați imagini sau exportați conținutul codurilor conform setărilor</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Afișați imaginea live, adnotați-o ca pe o tablă albă și salvați imaginea adnotată</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Scanați cărți și salvați-le ca imagini sau documente conform setărilor</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Ghid de pornire: afișează acest tur al ferestrei</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Schimbați limba aplicației</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Configurați aplicația, exportați setările și jurnalele</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Alegeți camera, rezoluția și setările imaginii</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Rotiți, măriți sau micșorați previzualizarea și altele</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Alegeți modul de captură, decuparea, formatul de ieșire și altele</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Actualizarea a eșuat: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Se pregătește actualizarea...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Aveți cea mai recentă versiune</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Permisiune cameră</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operația privind permisiunile nu a putut fi efectuată. Încercați din nou mai târziu</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Se așteaptă permisiunea camerei…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Camera este restricționată de sistem sau de organizația dvs.</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Pentru previzualizare și captură este necesară permisiunea camerei</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Permiteți accesul la cameră</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Deschideți setările sistemului</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Potrivire la ecran</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Ștergere selecție</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Deschidere</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copiere</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Redenumire</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notificare</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Datele imaginii nu sunt valide</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Eroare</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Nu se poate crea un fișier temporar</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Fișierul nu există și nu poate fi redenumit</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Redenumirea a eșuat</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Există deja un fișier cu acest nume</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Confirmare ștergere</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Ștergeți această imagine?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Ștergeți imaginea selectată?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Ștergeți cele %1 imagini selectate?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Nu s-a putut deschide niciun browser. Vizitați singur pagina de ajutor: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Redenumirea a eșuat: numele este prea lung pentru sistemul de fișiere; scurtați-l și încercați din nou</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Acest dosar nu poate fi folosit pentru salvare: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Un singur cod</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Mai multe coduri</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Deschidere adresă web</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (imagine)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Text+JPG</translation>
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
        <translation>Număr de ordine</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Data și ora</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Fără sufix</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Conținutul codului</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Mod de captură</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Interval de captură</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Mod de citire</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Decupare</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Efect de ieșire</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Format de ieșire</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Denumire</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Prefix nume</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scanare</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>O singură pagină</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Mai multe pagini</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Act de identitate</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Față și verso (alăturate)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Față și verso (una sub alta)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Text (OCR)</translation>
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
        <translation>Mod de scanare</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Limbi de recunoaștere</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automat</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Temporizat</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Fără decupare</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Decupare automată</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Decupare automată (mai multe)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Personalizat</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Personalizat (dreptunghi)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Tonuri de gri</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Alb-negru</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Alb-negru (păstrează ștampilele)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Introduceți un prefix</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Pornire</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Oprire</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>O singură pagină</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Pagină dublă, de la stânga la dreapta</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Pagină dublă, de la dreapta la stânga</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Pagină dublă unită</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automat</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Pagina stângă</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pagina dreaptă</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Fină</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Mod pagină</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Pagina de preluat</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Calitate alb-negru</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Oprire înregistrare</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Pornire înregistrare</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Camera nu este inițializată</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Prefixul numelui este prea lung: numele fișierelor ar depăși limita sistemului de fișiere</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Engleză</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chineză simplificată</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chineză tradițională</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japoneză</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Coreeană</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Germană</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Franceză</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spaniolă</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italiană</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugheză</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Neerlandeză</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Poloneză</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Suedeză</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Cehă</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Română</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turcă</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Rusă</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Dezactivat</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Se anulează recunoașterea textului…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Se recunoaște textul: pagina %1 din %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Pagina nu s-a pierdut: a fost păstrată în dosarul %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nu se poate crea folderul: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Imaginea este goală și nu poate fi salvată</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Folderul de salvare este gol</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvarea a eșuat: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Nu există nicio imagine de salvat</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Nu există nicio imagine de exportat</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Nu se poate crea PDF-ul: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Exportul Excel a eșuat: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Selectați mai întâi o limbă OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Nu a fost recunoscut niciun text</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Fișierul de ieșire este gol</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Textul recunoscut nu corespunde limbii OCR selectate</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Fișierul Word/Excel scris nu este valid</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Nu se poate citi fișierul de ieșire</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Rezultatul exportat nu a trecut verificarea</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Exportul OCR a eșuat. Verificați permisiunile folderului de salvare, spațiul liber pe disc și dacă OCR este disponibil</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR a eșuat: %1; nu a fost salvat niciun fișier</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR Word a eșuat: %1; nu a fost salvat niciun fișier</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Recunoașterea textului a fost anulată; nu a fost salvat niciun fișier</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Exportul OCR a eșuat: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Fotografii rapide cu numărătoare inversă și captură continuă</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Introduceți un prefix</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Alegeți folderul de salvare</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Camera nu este inițializată</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nu se poate obține o imagine</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Salvarea imaginii a eșuat</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Nu a fost produsă nicio imagine validă</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Zonele de imagine trebuie să fie în interiorul fotografiei, colțurile lor nu se pot încrucișa și pot fi cel mult 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Înregistrarea este deja în curs</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Rezoluție video nevalidă: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Crearea înregistratorului a eșuat</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Pornirea înregistrării a eșuat</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Salvarea a eșuat, încercați din nou.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Apăsați o singură tastă; nu apăsați alte taste în același timp.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Accesați Setări → Permisiuni de sistem, permiteți monitorizarea intrării pentru pedală, apoi încercați din nou.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Apăsare</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Eliberare</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirmare</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedală</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>După asocierea unui dispozitiv, o apăsare pe pedală pornește scanarea.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Asociere dispozitiv</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Activare pedală</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>După învățare, o apăsare scanează în modulul curent. Doar când fereastra principală este în prim-plan și nu se procesează nicio imagine.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Citirea dispozitivelor de intrare necesită ca utilizatorul să facă parte din grupul input (reconectați-vă după adăugare). Ascultarea folosește drepturi normale de utilizator și nu preia dispozitivul în exclusivitate. Asociați doar o pedală HID dedicată de tip tastatură: când programul este în prim-plan, pedala este recunoscută și tasta ei filtrată; în fundal ascultarea încetează și pedala poate tasta ca o tastatură. Nu asociați o tastatură obișnuită drept pedală.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Deschidere permisiuni de sistem</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Dispozitiv asociat</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Tastă de declanșare</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Stare</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Asocierea pedalei nu este acceptată pe această platformă</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Ascultarea intrării nu este disponibilă; reporniți programul și încercați din nou</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Neasociată</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Neconectată: conectați dispozitivul; după schimbarea portului poate fi necesară o nouă învățare</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Identitatea dispozitivului nu este unică; învățați-o din nou</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Conectată</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Dezactivată</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Permiteți monitorizarea intrării, apoi încercați din nou</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Eliberați mai întâi pedala, apoi apăsați-o pentru a scana</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Învățare din nou</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Pornire învățare</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Anulare asociere</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Învățarea pedalei</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Apăsați și eliberați pedala o dată. În timpul învățării nu se scanează nimic.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Apăsare, eliberare, confirmare</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Se așteaptă o apăsare</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Anulare</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Folosește această asociere</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Recunoscută</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Dispozitiv: %1
Tastă: %2
Confirmați că aceasta este pedala dvs.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Dispozitivul a fost deconectat; apăsați din nou.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Timpul de învățare a expirat; asocierea nu s-a schimbat. Încercați din nou.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Compresie standard</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Compresie redusă</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Compresie ridicată</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Păstrează capturile originale nedecupate și neaplatizate, pentru a putea fi reajustate; ocupă spațiu suplimentar pe disc. Se aplică scanărilor următoare. Când este dezactivat, originalele rezultatelor salvate cu succes sunt eliminate la următoarea scanare sau la ieșire; cele eșuate, anulate sau exportate incomplet sunt păstrate. Originalele eliminate nu mai pot fi reajustate.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setări</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Imagine</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedală</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Permisiuni de sistem</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnosticare dispozitive</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Despre</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Compresie imagini</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Scanare cărți</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (imagine)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (imagine)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Păstrează originalele scanărilor de cărți</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Păstrează capturile originale pentru reprocesare; ocupă spațiu suplimentar pe disc.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restabilire valori implicite</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Dispozitivul care aștepta permisiunea a fost deconectat</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Camera este restricționată de sistem sau de organizația dvs.</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Accesul la cameră nu este permis. Permiteți-l în setări, la „Permisiuni de sistem”</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Camera nu arată nicio imagine; nu s-a salvat nimic. Verificați conexiunea camerei sau deconectați-o și conectați-o din nou.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Se procesează...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Cameră</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Pentru previzualizare live, fotografii și înregistrare</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Folosit doar la înregistrarea sunetului</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Monitorizare intrare (pedală)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Pentru învățarea pedalei și scanarea cu pedala. Citirea dispozitivelor de intrare necesită ca utilizatorul curent să facă parte din grupul input; reconectați-vă după adăugare.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Se solicită permisiunea…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Permis</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Nesolicitat încă</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nepermis</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restricționat de sistem sau de organizație</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gestionat de sistem</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nedeterminat</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Solicitare acces</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Deschideți setările sistemului</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operația privind permisiunile nu a putut fi efectuată. Încercați din nou mai târziu</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Actualizare software</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Se caută actualizări...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Mai târziu</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Actualizare acum</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Versiunea curentă: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Anulare actualizare</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Versiune nouă găsită: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Este disponibilă o versiune nouă</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Se descarcă...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Se descarcă... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Se descarcă... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Actualizarea este pregătită; reporniți aplicația</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Actualizare anulată</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Se actualizează...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Se aplică actualizarea...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Se pregătește actualizarea...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Pregătirea actualizării a eșuat</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Asistentul de actualizare nu a putut fi pornit cu drepturi de administrator</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Conținut</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Dimensiune</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Culoare</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacitate</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Poziție</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opac</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Semitransparent</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Orizontal</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Diagonal</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Conținutul umple întreaga pagină</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Stânga sus</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Centru sus</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Dreapta sus</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Stânga mijloc</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Centru</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Dreapta mijloc</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Stânga jos</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Centru jos</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Dreapta jos</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Imagine</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Alegeți o imagine pentru filigran</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Fără filigran</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Adăugare filigran</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Fișiere imagine (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Tablă albă</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Imagine live cu adnotări și înregistrare</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Camera nu este inițializată</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Vizualizarea nu este inițializată</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Nu se poate obține cadrul curent</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Compunerea capturii de ecran a eșuat</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Salvarea imaginii a eșuat</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Dispozitive Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Căutare dispozitive (mod router)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Căutare</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Adăugare selecție</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Adăugare manuală</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Adăugare</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Folosite recent (clic pentru completare, clic dreapta pentru ștergere)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Setări STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Afișare parolă</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Opțional; gol pentru automat</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Parolă:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>IP static:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Activare STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Conectați dispozitivul la rețeaua Wi-Fi a routerului de mai sus (mod STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Restabilire mod AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Ștergeți setările STA ale dispozitivului și restabiliți modul hotspot (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Setări anterioare (clic pentru completare, clic dreapta pentru eliminarea intrării)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Ascundere parolă</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>IP static: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ștergere</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Eliminare intrare</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Se caută dispozitive în rețeaua locală</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Nu a fost găsit niciun dispozitiv. Verificați dacă dispozitivul Wi-Fi este pornit sau conectat la router și încercați din nou</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Nicio imagine de recunoscut</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Recunoașterea textului nu este disponibilă</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Limba de recunoaștere selectată nu este instalată</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Recunoașterea textului a eșuat</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Imaginea este prea mică; nu a fost recunoscut niciun text</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Nu a fost recunoscut niciun text</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Textul recunoscut nu a putut fi scris; verificați permisiunile folderului de salvare și spațiul liber</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Nu se poate scrie în dosarul de salvare</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Numele fișierului este prea lung</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Discul este plin</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Dosarul de salvare nu există</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Ținta nu este un fișier obișnuit</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
