<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="es">
<context>
    <name>platform::Application</name>
    <message>
        <source>Error desconocido.</source>
        <translation>Unknown error.</translation>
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
