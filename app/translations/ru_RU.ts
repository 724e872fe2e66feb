<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>摄像头权限</source>
        <translation>Доступ к камере</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Доступ к камере не разрешён. Открыть системные настройки?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Камера ограничена системой или вашей организацией</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Не удалось выполнить действие с разрешениями. Повторите попытку позже</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Штрихкод</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Сканирование штрихкодов: один или несколько кодов, различные форматы вывода</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Введите префикс</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Сканировать</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Распознавание штрихкодов недоступно</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Не удаётся получить изображение с камеры</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Штрихкод не распознан</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Не удалось сохранить: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Штрихкод или веб-адрес не распознан</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Прочитано: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Границы подтверждены вами; проверьте, что края страницы и текст полностью видны.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Корешок должен непрерывно проходить между левой и правой страницами, не возвращаясь назад и не пересекаясь.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Поместите контрольные точки корешка внутрь фотографии.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Кривая выходит за фотографию или пересекает другую; настройте кривые краёв и корешок.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Четыре угла должны находиться внутри фотографии и не могут пересекаться или накладываться.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Края страницы недопустимы или прерываются; настройте углы, кривые и корешок.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Настройка границ страницы</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Перетаскивайте круглые точки, чтобы настроить углы и корешок, и квадратные — чтобы настроить края; двойной щелчок по квадратной точке выпрямляет её край. Колесо меняет масштаб, средняя кнопка или пробел с перетаскиванием сдвигает; Ctrl+Z отменить, Ctrl+Y повторить, Ctrl+0 по размеру окна, Ctrl+R сбросить границы.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Автоматическое определение не удалось; это рамка для ручной настройки. Выровняйте её по реальным краям бумаги.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Часть страницы находится за пределами фотографии; можно подтвердить только видимую область.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Границы страницы</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Области изображений</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Удалить выбранную область изображения</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Вернуть автоматическое распознавание</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Перетаскивайте квадратные точки, чтобы настроить края; двойной щелчок выпрямляет край</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Области изображений: перетащите на пустом месте, чтобы добавить рамку, внутри рамки — чтобы переместить её, за углы — чтобы изменить размер, Delete удаляет; Ctrl+Z отменить, Ctrl+Y повторить.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Отмена, сохранить оригинал</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Использовать эти границы</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Подтвердить текущие границы страницы и обработать</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Книга</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Сканирование книг с режимами страниц</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Уточнение строк текста, подождите…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Исправление корешка и краёв страницы…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Создание выровненного изображения…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Создание чёрно-белого изображения…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Выравнивание поверхности страницы…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Выпрямление строк текста…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Поиск и удаление пальцев на странице…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Анализ границ страницы…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Геометрия исправлена, но выравнивание не завершено; проверьте результат.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Видимые страницы выровнены. Часть бумаги находится за кадром; проверьте, что края и содержимое полностью видны.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Выравнивание завершено; проверьте содержимое у краёв страницы и корешка.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Выравнивание страницы завершено</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Обработка страницы отменена; оригинал сохранён.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Обработка страницы заняла слишком много времени и была остановлена; оригинал сохранён. Настройте границы страницы и повторите попытку.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Текущие края страницы могут обрезать текст; оригинал сохранён. Сдвиньте края наружу и повторите попытку.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Страница находится близко к краю фотографии, и нельзя исключить обрезанный текст; оригинал сохранён. Поместите всю книгу в кадр или настройте границы страницы и повторите попытку.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Обработка страницы не завершена; оригинал сохранён. Проверьте границы, настройте их вручную и повторите попытку.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Для страниц с иллюстрациями настройте границы разворота; оригинал сохранён.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Изображение пустое</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Модели сканирования книг недоступны; оригинал сохранён.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Не удаётся прочитать изображение страницы; оригинал сохранён.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Обработка страницы не прошла проверку; оригинал сохранён. Проверьте границы страницы или вёрстку.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Поиск и выравнивание страниц…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Время обработки страницы истекло; оригинал сохранён.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Выравнивание страницы завершено; проверьте области изображений и текст вокруг них.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Не удалось обработать страницу; оригинал сохранён.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>«Одна страница» сохраняет только выбранную сторону; «Разворот слева направо» — сначала левую, затем правую страницу; «Разворот справа налево» — сначала правую, затем левую; «Объединённый разворот» сохраняет одно альбомное изображение.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>«Автоматически» выбирает целую страницу, занимающую большую часть кадра; если страницы похожи, сначала левую, а после сканирования сохраняет выбранную сторону. Выберите «Автоматически» снова, чтобы определить заново.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Текст и фон становятся чёрно-белыми; найденные красные и синие печати сохраняют свой цвет.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Сохраняет более тонкие края штрихов; файлы больше.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Файлы меньше, их удобно просматривать и отправлять.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Если флажок установлен, текст чёрно-белый, а фотографии и иллюстрации сохраняют полутона. Если снят, фотографии и иллюстрации тоже становятся чисто чёрно-белыми.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Удаляет только пальцы на пустых полях страницы; пальцы поверх текста, изображений или печатей остаются как есть.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Сменить левую/правую страницу</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Сохранять полутона иллюстраций</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Удалять пальцы</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Для мелкого чёрно-белого текста выберите PNG или PDF — они сохраняют без потерь. JPG сжимает края текста.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Настроить границы текущей страницы</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Снимает текущий кадр; перетащите края страницы и корешок, затем обработайте</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Старт</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Обработка…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Текущая страница: выбранная страница не найдена</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Правая страница</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Левая страница</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (вручную)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (сохранено)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (автоматически)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Текущая страница: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Текущая страница: единственная страница</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Камера не инициализирована</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Не удаётся получить изображение</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Обработка страницы остановлена: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Обработка страницы отменена; оригинал сохранён.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>При обработке или сохранении изображения произошла ошибка.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Не удаётся сохранить оригинал; проверьте папку сохранения или свободное место на диске.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Не удалось обработать страницу; скан не создан. %1
Оригинал сохранён в: %2; нажмите «Настроить границы текущей страницы», чтобы обработать его вручную.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Обнаружена пустая страница, она пропущена</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Обработка страницы не завершена: %1
Оригинал: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Выбранная страница не найдена; оригинал сохранён. Поместите эту страницу в кадр или снова выберите «Автоматически».</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Недостаточно памяти для объединения разворота; оригинал сохранён. Закройте другие программы и повторите попытку.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Исправление границ страницы в этой версии недоступно</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Распознавание границ страницы…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Не удалось сохранить: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Выбранная страница не найдена; измените положение или снова выберите «Автоматически».</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Не удаётся открыть фотографию книги: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Загружены сохранённые края страницы и параметры; настройте их и обработайте снова.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Отменено; оригинал не изменён</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Проверьте поля страницы и содержимое у корешка.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Эту страницу нужно проверить: %1
Оригинал сохранён в: %2; нажмите «Настроить область текущей страницы», чтобы исправить её вручную.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Повернуть влево</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Повернуть вправо</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Вверх</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Вниз</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Удалить это изображение из кэша?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Яркость</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Контрастность</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Насыщенность</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Резкость</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Усиление</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Гамма</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Оттенок</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Режим баланса белого</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Автоматический баланс белого</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Ручной баланс белого</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Цветовая температура</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Яркость светодиода</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Режим экспозиции</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Время экспозиции</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Режим фокусировки</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Автофокус (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Ручная фокусировка (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Расстояние фокусировки</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Компенсация встречного света</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Частота электросети</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Гц</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Гц</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Диафрагма</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Панорамирование</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Наклон</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Вращение</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Дополнительно</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Свойства камеры</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Устройство отключено; его свойства больше нельзя изменить</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Это устройство не поддерживает настройку расстояния фокусировки</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Заряд батареи</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Понятно</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Не удалось восстановить значения по умолчанию, повторите попытку</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Не удалось прочитать некоторые свойства устройства</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Не удаётся прочитать свойства устройства</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Доступ к камере не разрешён. Разрешите его в настройках, в разделе «Системные разрешения»</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Входное изображение пустое</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Начало обработки...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Обрезка...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Края обрезки невозможно надёжно исправить. Измените область обрезки и повторите попытку.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Применение эффекта...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Не удалось применить эффект изображения. Проверьте файлы моделей и повторите попытку.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Текст слишком бледный для чёрно-белого режима; страница сохранена в оттенках серого.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Край страницы не найден; сохранён весь кадр.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Найденный контур не похож на страницу; сохранён весь кадр.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Выберите языки</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>Выбрано языков: %1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Мониторинг ввода</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Микрофон</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Запрос разрешения…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Разрешено</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Ещё не запрошено</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Не разрешено</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Ограничено системой или организацией</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Управляется системой</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Не определено</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Поддерживается</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Обнаружено, VID/PID не читается</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Другое видеоустройство</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (подтверждено)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Другое</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Приложение: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Операционная система: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Ядро: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Архитектура: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Разрешение «%1»: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Подключённые устройства не обнаружены</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Показано %1 из %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>Всего: %1</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Перечисление устройств ещё не завершено</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Интерфейс диагностики недоступен</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Диагностика устройств недоступна, код ошибки: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Безымянное устройство</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Недоступно</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Идентификатор устройства усечён</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Поддерживается SDK (открытие не гарантируется)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Диагностика устройств</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Проверяет системное окружение и подключённые видеоустройства. Обновляется автоматически при подключении или отключении устройств.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Сводка по системе</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Устройства, подключённые к этому компьютеру</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Результат</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Копировать сведения об устройстве</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Экспортировать диагностический пакет</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Сведения об устройстве скопированы</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Файлы ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Экспорт диагностического пакета…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Экспортировано в:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Не удаётся создать временную папку диагностики</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Не удаётся записать сводку диагностики</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Не удаётся скопировать журналы диагностики</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Не удаётся скопировать файлы сбоев</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Не удаётся создать архив диагностики</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Не удаётся записать целевой файл</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Не удаётся сохранить архив диагностики</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Сканирование документов: автообрезка, многостраничное сканирование и удостоверения личности</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Введите префикс</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Сканировать</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Автофокус</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Ручная фокусировка</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Близко</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Далеко</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Пропустить</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Поворот изображения...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Не удалось преобразовать изображение</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Поворот выполнен</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Масштабирование изображения...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Масштабирование выполнено</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Обнаружение выполнено</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Обнаружение краёв документа...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Обнаружение нескольких областей...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Обрезка изображения...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Края обрезки невозможно надёжно исправить. Измените область обрезки и повторите попытку.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Обрезка выполнена</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Преобразование в оттенки серого...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Преобразование в оттенки серого выполнено</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Не удалось применить эффект изображения. Проверьте файлы моделей и повторите попытку.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Добавление водяного знака...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Водяной знак добавлен</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Входное изображение пустое</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Поворот...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Обрезка...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Автоматическая обрезка...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Применение эффекта...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Недопустимое изображение или путь</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Сохранение изображения...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Не удалось сохранить, код ошибки: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Сохранено</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Выбрать папку для сохранения</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Не удаётся создать папку: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Нет программы, которая может открыть этот файл: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Нет программы, которая может открыть папку: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Идёт экспорт: дождаться его завершения или отменить и выйти?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Ждать</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Отменить и выйти</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Проверить обновления</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Тема</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Тёмная</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Журналы и диагностика</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Справка в Интернете</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Фото</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Штрихкод</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Доска</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Книга</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Выбор устройства</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Устройства Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Разрешение</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Выбрать</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Обзор</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Сканирование книг</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Настройки модуля «%1»
(в разработке...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Удалить выбранные</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Выбрать все</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Удалить выбранные изображения из кэша?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Снять выделение</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Выйти из полноэкранного режима</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Во весь экран</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Водяной знак</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Фокус</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Повернуть влево</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Повернуть вправо</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Исходный размер</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Стоп-кадр</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Размер кисти</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Выбор цвета</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Выбор цвета</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Переместить</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Прямоугольник</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Линия</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Стрелка</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Карандаш</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Ластик</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Поиск устройств...
Если долго ничего не происходит, подключите устройство к другому USB-порту или перезапустите его</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Устройство не обнаружено
Подключите документ-камеру или проверьте USB-соединение</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Устройство отключено
Подключите его снова</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Устройство Wi-Fi подключено: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Устройство подключено: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Устройство Wi-Fi отключено: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Устройство отключено: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Знакомство</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Снимайте и сохраняйте изображения в форматах JPG, PNG или BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Сканируйте документы и сохраняйте их как изображения или документы PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Распознавайте штрихкоды; сохраняйте изображения или экспортируйте содержимое кодов согласно настройкам</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Смотрите живое изображение, рисуйте на нём пометки, как на доске, и сохраняйте изображение с пометками</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Сканируйте книги и сохраняйте их как изображения или документы согласно настройкам</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Знакомство: показать обзор этого окна</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Сменить язык программы</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Настроить программу, экспортировать её настройки и журналы</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Выбрать основную камеру, её разрешение и параметры изображения</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Поворот, увеличение и уменьшение изображения предпросмотра и другое</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Выбор режима съёмки, обрезки, формата вывода и другое</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Не удалось обновить: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Подготовка обновления...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Установлена последняя версия</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Доступ к камере</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Не удалось выполнить действие с разрешениями. Повторите попытку позже</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Ожидание разрешения на доступ к камере…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Камера ограничена системой или вашей организацией</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Для предпросмотра и съёмки нужен доступ к камере</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Разрешить доступ к камере</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Открыть системные настройки</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>По размеру экрана</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Удалить выбранные</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Данные изображения недопустимы</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Не удаётся создать временный файл</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Файл не существует, его нельзя переименовать</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Не удалось переименовать</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Файл с таким именем уже существует</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Подтверждение удаления</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Удалить это изображение?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Удалить выбранное изображение?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Удалить выбранные изображения (%1)?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Не удалось открыть браузер. Откройте страницу справки самостоятельно: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Не удалось переименовать: имя слишком длинное для файловой системы; сократите его и повторите попытку</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Эту папку нельзя использовать для сохранения: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Один код</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Несколько кодов</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Открыть веб-адрес</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (изображение)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Текст+JPG</translation>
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
        <translation>Порядковый номер</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Без суффикса</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Содержимое штрихкода</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Режим съёмки</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Интервал съёмки</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Режим чтения кодов</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Обрезка</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Эффект вывода</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Формат вывода</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Именование</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Префикс имени</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Сканировать</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Одна страница</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Несколько страниц</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Удостоверение личности</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Лицевая и оборотная стороны (рядом)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Лицевая и оборотная стороны (одна под другой)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Текст (OCR)</translation>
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
        <translation>Режим сканирования</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Языки распознавания</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>По таймеру</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Без обрезки</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Автообрезка</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Автообрезка (несколько)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Свой вариант</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Свой вариант (прямоугольник)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Оригинал</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Чёрно-белое</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Чёрно-белое (сохранять печати)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Введите префикс</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Старт</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Фото</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Одна страница</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Разворот слева направо</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Разворот справа налево</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Объединённый разворот</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Левая страница</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Правая страница</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Высокое</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Стандартное</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Режим страниц</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Какую страницу брать</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Качество чёрно-белого</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Остановить запись</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Начать запись</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Камера не инициализирована</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Префикс имени слишком длинный: имена файлов превысят допустимую файловой системой длину</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Английский</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Китайский (упрощённый)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Китайский (традиционный)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Японский</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Корейский</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Немецкий</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Французский</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Испанский</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Итальянский</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Португальский</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Нидерландский</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Польский</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Шведский</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Чешский</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Румынский</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Турецкий</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Русский</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Выкл.</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Отмена распознавания текста…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Распознавание текста: страница %1 из %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Страница не потеряна: она сохранена в папке %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Не удаётся создать папку: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Изображение пустое, его нельзя сохранить</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Папка для сохранения не указана</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Не удалось сохранить: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Нет изображения для сохранения</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Нет изображения для экспорта</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Не удаётся создать PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Не удалось экспортировать в Excel: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Сначала выберите язык OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Текст не распознан</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Выходной файл пуст</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Распознанный текст не соответствует выбранному языку OCR</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Записанный файл Word/Excel недействителен</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Не удаётся прочитать выходной файл</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Экспортированный результат не прошёл проверку</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Не удалось выполнить экспорт OCR. Проверьте права на папку сохранения, свободное место на диске и доступность OCR</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>Ошибка OCR: %1; файл не сохранён</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>Ошибка OCR в Word: %1; файл не сохранён</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Распознавание текста отменено; файл не сохранён</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Ошибка экспорта OCR: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Фото</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Быстрая съёмка с обратным отсчётом и серийной съёмкой</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Введите префикс</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Выбрать папку для сохранения</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Камера не инициализирована</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Не удаётся получить изображение</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Не удалось сохранить изображение</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Не получено допустимое изображение</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Области изображений должны находиться внутри фотографии, их углы не могут пересекаться, и областей может быть не больше 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Запись уже идёт</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Недопустимое разрешение видео: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Не удалось создать модуль записи</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Не удалось начать запись</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Не удалось сохранить, повторите попытку.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Нажимайте только одну клавишу, не нажимая одновременно другие.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Откройте Настройки → Системные разрешения, разрешите мониторинг ввода для педали и повторите попытку.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Нажать</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Отпустить</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Подтвердить</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Ножная педаль</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>После привязки устройства сканирование запускается нажатием педали.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Привязка устройства</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Включить ножную педаль</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>После обучения одно нажатие запускает сканирование в текущем модуле. Только когда главное окно на переднем плане и изображение не обрабатывается.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Для чтения устройств ввода пользователь должен входить в группу input (после добавления войдите в систему заново). Прослушивание идёт с обычными правами пользователя и не захватывает устройство монопольно. Привязывайте только отдельную педаль HID клавиатурного типа: когда программа на переднем плане, педаль распознаётся, а её клавиша отфильтровывается; в фоне прослушивание прекращается, и педаль может вводить клавиши, как клавиатура. Не привязывайте обычную клавиатуру в качестве педали.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Открыть системные разрешения</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Привязанное устройство</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Клавиша запуска</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Привязка ножной педали на этой платформе не поддерживается</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Прослушивание ввода недоступно; перезапустите программу и повторите попытку</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Не привязано</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Не подключено: подключите устройство; после смены порта может потребоваться повторное обучение</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Идентификатор устройства неоднозначен; выполните обучение заново</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Отключено</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Разрешите мониторинг ввода и повторите попытку</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Сначала отпустите педаль, затем нажмите её для сканирования</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Обучить заново</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Начать обучение</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Отвязать</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Обучение ножной педали</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Нажмите и отпустите педаль один раз. Во время обучения сканирование не выполняется.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Нажать, отпустить, подтвердить</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Ожидание нажатия</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Использовать эту привязку</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Распознано</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Устройство: %1
Клавиша: %2
Подтвердите, что это ваша педаль.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Устройство отключено; нажмите педаль ещё раз.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Время обучения истекло; привязка не изменена. Повторите попытку.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Стандартное сжатие</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Слабое сжатие</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Сильное сжатие</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Сохраняет исходные снимки без обрезки и выравнивания, чтобы их можно было настроить заново; занимает дополнительное место на диске. Действует для последующих сканирований. Если выключено, оригиналы успешно сохранённых результатов удаляются при следующем сканировании или при выходе; неудачные, отменённые или не полностью экспортированные сохраняются. Удалённые оригиналы нельзя настроить заново.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Изображение</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Ножная педаль</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Системные разрешения</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Диагностика устройств</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Параметры сжатия изображений</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Сканирование книг</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (изображение)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (изображение)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Сохранять оригиналы сканов книг</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Сохранять исходные снимки для повторной обработки; занимает дополнительное место на диске.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Сбросить настройки</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Устройство, ожидавшее разрешения, отключено</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Камера ограничена системой или вашей организацией</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Доступ к камере не разрешён. Разрешите его в настройках, в разделе «Системные разрешения»</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Камера не показывает изображение; ничего не сохранено. Проверьте подключение камеры или переподключите её.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Обработка...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Для предпросмотра, фото и видеозаписи</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Микрофон</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Используется только при записи звука</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Мониторинг ввода (ножная педаль)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Для обучения педали и сканирования педалью. Для чтения устройств ввода текущий пользователь должен входить в группу input; после добавления войдите в систему заново.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Запрос разрешения…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Разрешено</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Ещё не запрошено</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Не разрешено</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Ограничено системой или организацией</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Управляется системой</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Не определено</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Запросить доступ</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Открыть системные настройки</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Не удалось выполнить действие с разрешениями. Повторите попытку позже</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Обновление программы</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Проверка обновлений...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Позже</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Обновить сейчас</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Текущая версия: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Отменить обновление</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Найдена новая версия: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Доступна новая версия</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Загрузка... (%1 МБ)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Загрузка... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Обновление готово; перезапустите приложение</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Обновление отменено</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Обновление...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Применение обновления...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Подготовка обновления...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Не удалось подготовить обновление</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Не удалось запустить помощник обновления с правами администратора</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Содержимое</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Шрифт</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Прозрачность</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Стиль</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Положение</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Непрозрачный</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Полупрозрачный</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Горизонтально</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Вертикально</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>По диагонали</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Содержимое заполняет всю страницу</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Вверху слева</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Вверху по центру</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Вверху справа</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Посередине слева</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>По центру</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Посередине справа</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Внизу слева</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Внизу по центру</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Внизу справа</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Изображение</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Выбрать изображение водяного знака</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Без водяного знака</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Добавить водяной знак</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Файлы изображений (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Доска</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Живое изображение с пометками и записью</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Камера не инициализирована</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Представление не инициализировано</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Не удаётся получить текущий кадр</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Не удалось собрать снимок экрана</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Не удалось сохранить изображение</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Устройства Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Поиск устройств (режим маршрутизатора)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Добавить выбранные</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Добавить вручную</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Недавние (щелчок — вставить, правый щелчок — удалить)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Настройки STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Показать пароль</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Необязательно; пусто — автоматически</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Статический IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Включить STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Подключить устройство к Wi-Fi маршрутизатора, указанного выше (режим STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Восстановить режим AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Очистить настройки STA устройства и восстановить режим точки доступа (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Прежние настройки (щелчок — вставить, правый щелчок — удалить запись)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Скрыть пароль</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Статический IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Удалить запись</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Поиск устройств в локальной сети</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Устройство не найдено. Убедитесь, что устройство Wi-Fi включено или подключено к маршрутизатору, и повторите попытку</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Нет изображения для распознавания</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Распознавание текста недоступно</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Выбранный язык распознавания не установлен</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Ошибка распознавания текста</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Изображение слишком маленькое; текст не распознан</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Текст не распознан</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Не удалось записать файл с распознанным текстом; проверьте права доступа к папке сохранения и свободное место</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Нет доступа на запись в папку сохранения</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Диск заполнен</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Папка сохранения не существует</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Цель не является обычным файлом</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
