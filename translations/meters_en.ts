<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="es">
<context>
    <name>OpenFailure</name>
    <message>
        <source>Ahora no hay ningún puerto serie presente.</source>
        <translation>No serial port is present now.</translation>
    </message>
    <message>
        <source>Puertos serie presentes ahora: %1.</source>
        <translation>Serial ports present now: %1.</translation>
    </message>
    <message>
        <source>No se ha elegido ningún puerto.</source>
        <translation>No port has been picked.</translation>
    </message>
    <message>
        <source>Elija en la lista el puerto de la placa.</source>
        <translation>Pick the board&apos;s port in the list.</translation>
    </message>
    <message>
        <source>La lista de puertos no tiene ningún dispositivo para %1.</source>
        <translation>The port list has no device for %1.</translation>
    </message>
    <message>
        <source>Elija un puerto de la lista, o añada a la lista el de la placa.</source>
        <translation>Pick a port of the list, or add the board&apos;s port to the list.</translation>
    </message>
    <message>
        <source>%1 no corresponde a ningún dispositivo (puertos serie encontrados: %2).</source>
        <translation>%1 stands for no device (serial ports found: %2).</translation>
    </message>
    <message>
        <source>¿Está conectada la placa? Conéctela y vuelva a intentarlo.</source>
        <translation>Is the board plugged in? Plug it in and try again.</translation>
    </message>
    <message>
        <source>%1 no existe.</source>
        <translation>%1 does not exist.</translation>
    </message>
    <message>
        <source>Su usuario no tiene permiso para abrir %1.</source>
        <translation>Your user may not open %1.</translation>
    </message>
    <message>
        <source>Pida acceso al dispositivo a quien administra este equipo.</source>
        <translation>Ask whoever administers this computer for access to the device.</translation>
    </message>
    <message>
        <source>%1 está en uso por otro programa.</source>
        <translation>%1 is in use by another program.</translation>
    </message>
    <message>
        <source>%1 está en uso por otro programa: %2.</source>
        <translation>%1 is in use by another program: %2.</translation>
    </message>
    <message>
        <source>Cierre ese programa, o desconéctelo de la placa, y vuelva a intentarlo.</source>
        <translation>Close that program, or disconnect it from the board, and try again.</translation>
    </message>
    <message>
        <source>%1 no es un puerto serie.</source>
        <translation>%1 is not a serial port.</translation>
    </message>
    <message>
        <source>Elija el puerto de la placa.</source>
        <translation>Pick the board&apos;s port.</translation>
    </message>
    <message>
        <source>No se puede abrir %1: %2.</source>
        <translation>Cannot open %1: %2.</translation>
    </message>
    <message>
        <source>Compruebe la placa y su cable, y vuelva a intentarlo.</source>
        <translation>Check the board and its cable, and try again.</translation>
    </message>
</context>
<context>
    <name>platform::ActivityMarks</name>
    <message>
        <source>Grabación</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Publicación</source>
        <translation>Publishing</translation>
    </message>
    <message>
        <source>Grabando en %1</source>
        <translation>Recording to %1</translation>
    </message>
    <message>
        <source>Publicando en %1: conectado</source>
        <translation>Publishing to %1: connected</translation>
    </message>
    <message>
        <source>Publicando en %1: conectado; lecturas en espera: %2</source>
        <translation>Publishing to %1: connected; readings waiting: %2</translation>
    </message>
    <message>
        <source>Publicando en %1: conectando; lecturas en espera: %2</source>
        <translation>Publishing to %1: connecting; readings waiting: %2</translation>
    </message>
    <message>
        <source>Publicando en %1: el broker no responde; lecturas en espera: %2</source>
        <translation>Publishing to %1: the broker is away; readings waiting: %2</translation>
    </message>
    <message>
        <source>No se publica en %1: el broker rechazó el acceso</source>
        <translation>Not publishing to %1: the broker refused the login</translation>
    </message>
    <message>
        <source>No se publica en %1</source>
        <translation>Not publishing to %1</translation>
    </message>
</context>
<context>
    <name>platform::Application</name>
    <message>
        <source>Error desconocido.</source>
        <translation>Unknown error.</translation>
    </message>
</context>
<context>
    <name>platform::DeviceCheck</name>
    <message>
        <source>EL PUERTO %1 DE LA PLACA (%2) HA DESAPARECIDO</source>
        <translation>THE BOARD&apos;S PORT %1 (%2) HAS GONE</translation>
    </message>
</context>
<context>
    <name>platform::PortDescription</name>
    <message>
        <source>Ningún dispositivo</source>
        <translation>No device</translation>
    </message>
    <message>
        <source>No existe</source>
        <translation>Does not exist</translation>
    </message>
    <message>
        <source>n.º de serie %1</source>
        <translation>serial no. %1</translation>
    </message>
    <message>
        <source>No se puede abrir: %1</source>
        <translation>Cannot be opened: %1</translation>
    </message>
    <message>
        <source>Si instaló el paquete meters con la placa conectada, desconéctela y vuelva a conectarla una vez: el paquete deja abrirla a quien usa este equipo.</source>
        <translation>If the meters package was installed while the board was plugged in, unplug it and plug it in again once: the package lets the user at the desk open it.</translation>
    </message>
    <message>
        <source>Su usuario ya es del grupo %1: cierre la sesión y vuelva a entrar.</source>
        <translation>Your user is in group %1 already: log out and back in.</translation>
    </message>
    <message>
        <source>Añada su usuario al grupo %1 (sudo usermod -aG %1 $USER) y vuelva a iniciar la sesión.</source>
        <translation>Add your user to group %1 (sudo usermod -aG %1 $USER) and log in again.</translation>
    </message>
    <message>
        <source>Los permisos del dispositivo (%1, propietario %2, grupo %3) no dejan ningún grupo al que unirse.</source>
        <translation>The device&apos;s permissions (%1, owner %2, group %3) leave no group to join.</translation>
    </message>
    <message>
        <source>Quien administra este equipo debe cambiarlos, por ejemplo con una regla de udev.</source>
        <translation>Whoever administers this computer must change them, for instance with a udev rule.</translation>
    </message>
</context>
<context>
    <name>platform::PublishDialog</name>
    <message>
        <source>Escriba un nombre para este puesto.</source>
        <translation>Type a name for this bench.</translation>
    </message>
    <message>
        <source>El nombre no puede llevar /, + ni #.</source>
        <translation>The name cannot hold /, + or #.</translation>
    </message>
    <message>
        <source>El nombre no puede llevar caracteres de control.</source>
        <translation>The name cannot hold control characters.</translation>
    </message>
    <message>
        <source>El nombre es demasiado largo (%1 bytes como máximo).</source>
        <translation>The name is too long (%1 bytes at most).</translation>
    </message>
    <message>
        <source>Publicar en el laboratorio</source>
        <translation>Publish to the lab</translation>
    </message>
    <message>
        <source>&amp;Dirección del laboratorio:</source>
        <translation>Lab &amp;address:</translation>
    </message>
    <message>
        <source>Dirección del laboratorio</source>
        <translation>Lab address</translation>
    </message>
    <message>
        <source>nombre del ordenador, nombre:puerto o mqtt://...</source>
        <translation>computer name, name:port or mqtt://...</translation>
    </message>
    <message>
        <source>&amp;Nombre de este puesto:</source>
        <translation>&amp;Name of this bench:</translation>
    </message>
    <message>
        <source>Nombre de este puesto</source>
        <translation>Name of this bench</translation>
    </message>
    <message>
        <source>Anunciar a Home Assistant</source>
        <translation>Announce to Home Assistant</translation>
    </message>
    <message>
        <source>Publicar</source>
        <translation>Publish</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Escriba la dirección del laboratorio.</source>
        <translation>Type the lab&apos;s address.</translation>
    </message>
    <message>
        <source>No es una dirección del laboratorio: escriba el nombre del ordenador, nombre:puerto o mqtt://nombre:puerto/lab.</source>
        <translation>That is no lab address: type the computer&apos;s name, name:port or mqtt://name:port/lab.</translation>
    </message>
</context>
<context>
    <name>platform::ReadingsMenu</name>
    <message>
        <source>Ver tendencia</source>
        <translation>Show trend</translation>
    </message>
    <message>
        <source>Grabar lecturas...</source>
        <translation>Record readings...</translation>
    </message>
    <message>
        <source>Dejar de grabar</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Copiar lectura</source>
        <translation>Copy reading</translation>
    </message>
    <message>
        <source>Dejar de grabar (%1)</source>
        <translation>Stop recording (%1)</translation>
    </message>
    <message>
        <source>Copiar las cuatro lecturas</source>
        <translation>Copy the four readings</translation>
    </message>
    <message>
        <source>Publicar en el laboratorio...</source>
        <translation>Publish to the lab...</translation>
    </message>
    <message>
        <source>Dejar de publicar</source>
        <translation>Stop publishing</translation>
    </message>
</context>
<context>
    <name>platform::RecordDialog</name>
    <message>
        <source>Grabar lecturas</source>
        <translation>Record readings</translation>
    </message>
    <message>
        <source>Lecturas CSV (*.csv)</source>
        <translation>CSV readings (*.csv)</translation>
    </message>
    <message>
        <source>Todos los archivos (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>platform::RecordFileChoice</name>
    <message>
        <source>lecturas-%1.csv</source>
        <extracomment>The file name a new record is offered under; %1 is its start, 20261216-140305.</extracomment>
        <translation>readings-%1.csv</translation>
    </message>
</context>
<context>
    <name>platform::WindowReadings</name>
    <message>
        <source>grabando en %1</source>
        <translation>recording to %1</translation>
    </message>
</context>
<context>
    <name>platform::WindowRecording</name>
    <message>
        <source>No se pueden grabar las lecturas en %1: %2</source>
        <translation>Cannot record the readings to %1: %2</translation>
    </message>
</context>
<context>
    <name>quadmeter::TForm1</name>
    <message>
        <source>Conectar con Arduino</source>
        <translation>Connect to Arduino</translation>
    </message>
    <message>
        <source>Cortar</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!</source>
        <translation>ERROR!! THE PORT IS ALREADY OPEN OR DOES NOT EXIST!!!</translation>
    </message>
    <message>
        <source>9600 Baudios</source>
        <translation>9600 Baud</translation>
    </message>
    <message>
        <source>Curso de Arduino</source>
        <translation>Arduino Course</translation>
    </message>
    <message>
        <source>Puerto?</source>
        <translation>Port?</translation>
    </message>
</context>
<context>
    <name>trend::ChartPainter</name>
    <message>
        <source>Hora local (%1)</source>
        <translation>Local time (%1)</translation>
    </message>
    <message>
        <source>Voltios</source>
        <translation>Volts</translation>
    </message>
</context>
<context>
    <name>trend::TTrendChart</name>
    <message>
        <source>Últimas lecturas: %1</source>
        <translation>Latest readings: %1</translation>
    </message>
    <message>
        <source>Tendencia</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Rueda: acercar o alejar. Arrastrar: desplazar. Mayús+arrastrar o botón derecho: acercar un recuadro. Botón Atrás: vista anterior.
Teclas: + y - acercan y alejan, flechas desplazan, Retroceso vuelve a la vista anterior, 0 muestra toda la sesión, Fin sigue los últimos 2 minutos.</source>
        <translation>Wheel: zoom in or out. Drag: pan. Shift+drag or right button: zoom into a box. Back button: previous view.
Keys: + and - zoom in and out, arrows pan, Backspace returns to the previous view, 0 shows the whole session, End follows the last 2 minutes.</translation>
    </message>
    <message>
        <source>Sin lecturas todavía</source>
        <translation>No readings yet</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>%1: %2 a las %3</source>
        <translation>%1: %2 at %3</translation>
    </message>
    <message>
        <source>%1 a las %2</source>
        <translation>%1 at %2</translation>
    </message>
    <message>
        <source>%1: sin lecturas</source>
        <translation>%1: no readings</translation>
    </message>
    <message>
        <source>%1: %2 V</source>
        <translation>%1: %2 V</translation>
    </message>
</context>
<context>
    <name>trend::TTrendWindow</name>
    <message>
        <source>Toda la &amp;sesión</source>
        <translation>Whole &amp;session</translation>
    </message>
    <message>
        <source>Muestra toda la sesión y la sigue (tecla 0)</source>
        <translation>Shows the whole session and follows it (key 0)</translation>
    </message>
    <message>
        <source>Se&amp;guir 2 minutos</source>
        <translation>&amp;Follow 2 minutes</translation>
    </message>
    <message>
        <source>Sigue los últimos 2 minutos (tecla Fin)</source>
        <translation>Follows the last 2 minutes (End key)</translation>
    </message>
    <message>
        <source>Guardar &amp;imagen...</source>
        <translation>Save &amp;image...</translation>
    </message>
    <message>
        <source>Guarda el gráfico como PNG o SVG (Ctrl+S)</source>
        <translation>Saves the chart as PNG or SVG (Ctrl+S)</translation>
    </message>
    <message>
        <source>Guardar &amp;datos...</source>
        <translation>Save &amp;data...</translation>
    </message>
    <message>
        <source>Guarda las lecturas de la sesión como CSV o JSON Lines</source>
        <translation>Saves the session&apos;s readings as CSV or JSON Lines</translation>
    </message>
    <message>
        <source>Muestra u oculta la curva de %1</source>
        <translation>Shows or hides the curve of %1</translation>
    </message>
    <message>
        <source>Tendencia: %1</source>
        <translation>Trend: %1</translation>
    </message>
    <message>
        <source>Sesión larga: se descartaron las %L1 lecturas más antiguas</source>
        <translation>Long session: the oldest %L1 readings were dropped</translation>
    </message>
    <message>
        <source>tendencia</source>
        <comment>start of a saved file&apos;s name: lower case, no blanks</comment>
        <translation>trend</translation>
    </message>
    <message>
        <source>1 lectura descartada (respuesta fuera de turno)</source>
        <translation>1 reading dropped (reply out of turn)</translation>
    </message>
    <message>
        <source>%L1 lecturas descartadas (respuesta fuera de turno)</source>
        <translation>%L1 readings dropped (reply out of turn)</translation>
    </message>
    <message>
        <source>Lecturas cuyos bytes no respondieron cada uno a la única petición pendiente: no se muestran, no se graban ni se publican</source>
        <translation>Readings whose bytes did not each answer the one request outstanding: not shown, recorded or published</translation>
    </message>
    <message>
        <source>el nombre debe terminar en .png o .svg</source>
        <translation>the name must end in .png or .svg</translation>
    </message>
    <message>
        <source>Guardar imagen</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>Imagen PNG (*.png);;Imagen SVG (*.svg)</source>
        <translation>PNG image (*.png);;SVG image (*.svg)</translation>
    </message>
    <message>
        <source>No se pudo guardar la imagen en %1:
%2</source>
        <translation>Could not save the image to %1:
%2</translation>
    </message>
    <message>
        <source>Guardar datos</source>
        <translation>Save data</translation>
    </message>
    <message>
        <source>Lecturas CSV (*.csv);;Lecturas JSON Lines (*.jsonl)</source>
        <translation>CSV readings (*.csv);;JSON Lines readings (*.jsonl)</translation>
    </message>
    <message>
        <source>No se pudieron guardar los datos en %1:
%2</source>
        <translation>Could not save the data to %1:
%2</translation>
    </message>
</context>
<context>
    <name>trend::TrendCurve</name>
    <message>
        <source>Voltios</source>
        <translation>Volts</translation>
    </message>
</context>
<context>
    <name>unimeter::TForm1</name>
    <message>
        <source> Conectar UART</source>
        <translation> Connect UART</translation>
    </message>
    <message>
        <source>Desconectar</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>EL PUERTO NO ESTA DISPONIBLE</source>
        <translation>THE PORT IS NOT AVAILABLE</translation>
    </message>
    <message>
        <source>Voltios</source>
        <translation>Volts</translation>
    </message>
    <message>
        <source>9600 Baudios </source>
        <translation>9600 Baud </translation>
    </message>
</context>
</TS>
