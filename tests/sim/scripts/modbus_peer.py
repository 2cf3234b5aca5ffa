"""A standard Modbus TCP client (Debian's pymodbus) against mvr2700-sim.

Usage: modbus_peer.py PORT
Prints the network block (0x1001, 51 input registers) as "block: v1 v2 ...",
writes 2 to register 0x1001 and prints "echo: REGISTER VALUE", then reads
0x1001 again and prints "after: VALUE".
"""
import sys

from pymodbus.client import ModbusTcpClient


def main():
    client = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=5)
    if not client.connect():
        print("error: no connection")
        return 1
    try:
        block = client.read_input_registers(0x1001, 51, slave=1)
        if block.isError():
            print("error: read", block)
            return 1
        print("block:", " ".join(str(v) for v in block.registers))
        echo = client.write_register(0x1001, 2, slave=1)
        if echo.isError():
            print("error: write", echo)
            return 1
        print("echo:", echo.address, echo.value)
        after = client.read_input_registers(0x1001, 1, slave=1)
        print("after:", after.registers[0])
    finally:
        client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
